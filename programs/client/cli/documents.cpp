// A file's id is its path below the index's folder, with backslashes between the names.
#include "programs/client/cli/documents.h"

#include <algorithm>

#include "code/headers/admin/instance_layout.h"
#include "code/headers/admin/settings.h"
#include "platform/documents/document_model.h"
#include "platform/documents/input_table_format.h"
#include "programs/client/cli/complaints.h"
#include "programs/client/cli/output.h"

namespace orn::cli {
namespace {

namespace fs = std::filesystem;

// Stands in ids where a path has a slash. A file name that contains it can have no id, see idOf.
constexpr char kGroupSeparator = '\\';

// Drops a trailing slash, so "/docs/" becomes "/docs" while "/" stays. With the slash, the path
// would end in an empty element and holds would fail for "/docs/a".
fs::path resolved(const fs::path& path) {
  const fs::path result = os::resolvedPath(path.native());
  return result.has_filename() ? result : result.parent_path();
}

// Compares whole names, not characters: "/docs" holds "/docs" and "/docs/a", but not "/docs2/a".
// Both paths must come from resolved.
bool holds(const fs::path& folder, const fs::path& path) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
         folder.end();
}

// A path that cannot be examined counts as not there.
bool isThere(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

bool isOwnNameOfInstance(const std::string& name) {
  // kIndexesDirectory ends in a slash, which a directory entry's name lacks.
  return name == kSettingsFileName || name == kMasterFileName || name == kInputTableFileName ||
         name == kModelFileName || name == kLogFileName || name + '/' == kIndexesDirectory;
}

}  // namespace

Documents::Documents(const KOVLibraryInfo& library)
    : areFiles_(library.get_serverLS().view() == kFilesLibrary) {
  // For any other library folder_ stays empty.
  if (areFiles_) folder_ = resolved(library.get_id().view());
}

std::string Documents::pathOf(std::string_view id) const {
  std::string path(id);
  if (!areFiles_) return path;
  std::ranges::replace(path, kGroupSeparator, '/');
  // The root folder adds nothing, or "/a" would become "//a". With "/docs", the id "a\b" gives
  // "/docs/a/b".
  return (folder_.native() == "/" ? "" : folder_.native()) + '/' + path;
}

std::string Documents::idOf(const Path& path) const {
  // Cuts by length alone, so the path must lie in folder_ and be resolved like it.
  std::string id = path.native().substr(folder_.native().size());
  // Below "/" the cut has already taken the slash.
  if (id.starts_with('/')) id.erase(0, 1);
  // Must precede the replacement below: pathOf would turn this backslash into a slash and name
  // another file.
  if (id.find(kGroupSeparator) != std::string::npos) {
    throw Complaint(quotedName(path.native()) + " has a backslash in its name",
                    Error::DocumentRefused);
  }
  if (!KOVDocumentID::fits(id)) {
    throw Complaint(quotedName(path.native()) + " has more than 250 bytes below the index's folder",
                    Error::ValueTooLong);
  }
  std::ranges::replace(id, '/', kGroupSeparator);
  return id;
}

bool Documents::areAllBelow(const std::string& given) const {
  // An empty argument must not pass for a folder, so it is ruled out first.
  return !given.empty() && holds(resolved(given), folder_);
}

std::optional<Documents::Path> Documents::locate(const std::string& given) const {
  if (given.empty()) return std::nullopt;
  const Path fromHere = resolved(given);
  const Path fromFolder = resolved(folder_ / given);
  if (holds(folder_, fromHere)) return fromHere;
  // Something that exists at the path seen from here is what the user meant, even outside the
  // folder. With "/docs" as folder, "a" typed in "/home" means "/docs/a" only if there is no
  // "/home/a".
  if (holds(folder_, fromFolder) && !isThere(fromHere)) return fromFolder;
  return std::nullopt;
}

Documents::Path Documents::locateOrComplain(const std::string& given) const {
  if (const auto path = locate(given)) return *path;
  throw Complaint(
      quotedName(given) + " is not in the index's folder " + quotedName(folder_.native()),
      Error::BadRequest);
}

std::size_t Documents::collect(const Path& path, const KOVLocation& instance,
                               std::vector<std::string>& ids) const {
  std::error_code error;
  // A path that does not exist also ends here, so a file already deleted still yields its id.
  if (!fs::is_directory(path, error)) return collectFile(path, ids);

  const bool isInstance = path.native() + '/' == instance.view();
  std::size_t leftOut = 0;
  for (fs::directory_iterator entry(path, error), end; entry != end; entry.increment(error)) {
    std::error_code vanished;
    // Has to come first, as is_directory and is_regular_file follow links; a link to a folder
    // above would never let the descent end.
    if (entry->is_symlink(vanished)) continue;
    // Applies directly in the instance's folder only; the same name deeper down is a document.
    if (isInstance && isOwnNameOfInstance(entry->path().filename())) continue;
    if (entry->is_directory(vanished)) leftOut += collect(entry->path(), instance, ids);
    if (entry->is_regular_file(vanished)) leftOut += collectFile(entry->path(), ids);
  }
  // A failure to open or to read on ends the loop with error set. Ids found until then are kept,
  // and the folder counts as one left out.
  if (error) {
    const KOVException unreadable(Error::FileOpen, {quotedName(path.native()), error.message()});
    complain(explain(unreadable, {}).what());
    ++leftOut;
  }
  return leftOut;
}

std::size_t Documents::collectFile(const Path& file, std::vector<std::string>& ids) const {
  try {
    // idOf throws before anything is appended, so one refused name costs only that file and the
    // walk goes on.
    ids.push_back(idOf(file));
    return 0;
  } catch (const Complaint& complaint) {
    complain(complaint.what());
    return 1;
  }
}

}  // namespace orn::cli
