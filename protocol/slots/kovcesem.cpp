// The mutexes of a server's client slots.
#include "code/headers/protocol/slot_semaphores.h"
#include "code/headers/runtime/semaphore_answers.h"

namespace orn {

// Gives each client slot a mutex of its own, named by the slot's number, and turns failed
// semaphore calls into exceptions. The handler's init() walks the slot table and builds the list
// of semaphores in table order; its other methods work on that list, so init() has to come first.
void KOVComEntrySem::generate_key(KOVSharedKey& key, int number) {
  key = KOVSharedKey(key.text() + "SEM_CL_EMTRY" + std::to_string(number), key.letter());
}

void KOVComEntrySem::create() { checkAnswer(mutex_.create(key_), Error::SemaphoreCreate); }
void KOVComEntrySem::open() { checkAnswer(mutex_.open(key_), Error::SemaphoreOpen); }
void KOVComEntrySem::close() { checkAnswer(mutex_.close(), Error::SemaphoreClose); }
void KOVComEntrySem::remove() { checkAnswer(mutex_.remove(), Error::SemaphoreClose); }
// Does not wait: a mutex that is held elsewhere makes this fail at once with FunctionMutex.
void KOVComEntrySem::lock() { checkAnswer(mutex_.request(os::kNoWait), Error::FunctionMutex); }
void KOVComEntrySem::unlock() { checkAnswer(mutex_.release(), Error::FunctionMutex); }

bool KOVComEntrySem::isRunning() const {
  int state = 0;
  // A held mutex is an expected answer here and not a failure.
  checkAnswer(mutex_.query(state), os::kHeld, Error::FunctionMutex);
  return state != 0;
}

void KOVComEntrySemHandler::init() {
  // Lets init() run again without doubling the list.
  semaphores_.clear();
  KOVShGlobalEntryList::Cursor slot(table_);
  for (int number = 0; number < count_; ++number) {
    const bool found = number == 0 ? table_.setToFirst(slot) : table_.setToNext(slot);
    // The table must have at least count_ slots, or the list would stay short.
    if (!found) raise(Error::TableSlotFree);
    // Starts from the plain key in each round, because generate_key() appends to the text. Slot 2
    // gets the suffix SEM_CL_EMTRY2, not the suffixes of slots 0 and 1 as well.
    KOVSharedKey key = key_;
    KOVComEntrySem::generate_key(key, number);
    semaphores_.emplace_back(key, table_.elementAt(slot)).init();
  }
}

void KOVComEntrySemHandler::tryOpen() {
  for (KOVComEntrySem& semaphore : semaphores_) semaphore.tryOpen();
}

void KOVComEntrySemHandler::close() {
  for (KOVComEntrySem& semaphore : semaphores_) semaphore.smartClose();
}

void KOVComEntrySemHandler::remove() {
  for (KOVComEntrySem& semaphore : semaphores_) semaphore.remove();
}

bool KOVComEntrySemHandler::moveTo(Cursor& cursor, std::size_t index) const {
  if (index >= semaphores_.size()) return false;
  cursor.index_ = index;
  return true;
}

}  // namespace orn
