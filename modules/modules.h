// The word module and the n-gram module, as a program brings them in.
#pragma once

namespace orn {

// Call it once, before the environment is initialised and before there are other threads.
void registerIndexModules();

}  // namespace orn
