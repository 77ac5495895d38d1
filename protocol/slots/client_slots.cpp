// The table of a server's client slots.
#include "code/headers/protocol/client_slots.h"

namespace orn {

// Keeps the client slots of a server in a shared sequence, with a header in its extra space that
// holds the configuration, the main process and the semaphores. The creating process fills header
// and slots and creates the semaphores, while an attaching one only opens them. Copying and
// comparing a slot cover its handle, status, task and timestamp, but not its data pointer and
// length.
KOVShClientEntry& KOVShClientEntry::operator=(const KOVShClientEntry& other) {
  handle_ = other.handle_;
  status_ = other.status_;
  taskID_ = other.taskID_;
  timestamp_ = other.timestamp_;
  return *this;
}

bool KOVShClientEntry::operator==(const KOVShClientEntry& other) const {
  return status_ == other.status_ && handle_ == other.handle_ && taskID_ == other.taskID_ &&
         timestamp_ == other.timestamp_;
}

void KOVShClientEntry::init() {
  *this = KOVShClientEntry();
  // The assignment above leaves the data fields as they were, so they are cleared one by one.
  set_data(nullptr);
  set_dataLength(0);
}

void KOVShClientEntry::freeData() {
  if (!get_data()) return;
  *get_data() = Bytes();
  // The Bytes object is emptied but not deleted: the slot only points to it.
  set_data(nullptr);
  set_dataLength(0);
}

void KOVShGlobalEntryList::init(KOVProxySrvAccessMode mode, const KOVCfgEntry* entry) {
  // Makes room for the ServerHeader that header() returns.
  set_extraSize(sizeof(ServerHeader));
  KOVShSeq::init(mode);
  handler_.set_semaphores(semaphores_);
  const KOVSharedKey key(location_ + "COMSRV");
  if (mode == KOV_ACCESS_CREATE) {
    fill(entry ? *entry : KOVCfgEntry());
    handler_.create(key);
  } else if (mode == KOV_ACCESS_ATTACH) {
    handler_.open(key);
  }
}

void KOVShGlobalEntryList::fill(const KOVCfgEntry& entry) {
  // The extra space is raw memory until the header is constructed in it, so this comes before any
  // other use of the header here.
  std::construct_at(&header())->configuration = entry;
  KOVShClientEntry slot;
  for (std::uint32_t made = 0; made < entry.get_maxTasks(); ++made) {
    slot.set_timestamp();
    if (!add(slot)) break;
  }
}

void KOVShGlobalEntryList::set_idMainProcess(int pid) {
  header().idMainProcess = pid;
  header().mainProcess = OsClProcess(pid);
}

int KOVShGlobalEntryList::handleSemaphore(int type, int operation) {
  // Closing concerns all semaphores, so it comes before the check of the type.
  if (operation == kCloseAll) handler_.close();
  if (type != kFirstMutex && type != kSecondMutex) return 0;
  const KOV_COM_SRV_MUTEX mutex = type == kFirstMutex ? kFirstServerMutex : kSecondServerMutex;
  if (operation == kLock) handler_.lock(mutex);
  if (operation == kUnlock) handler_.unlock(mutex);
  return 0;
}

}  // namespace orn
