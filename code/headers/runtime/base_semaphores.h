// The master mutex of an instance, and the semaphores of the daemon's mailbox.
#pragma once

#include "platform/os/semaphores.h"

namespace orn {

class KOVSettings;

enum KOV_BASE_SEM_EVENT : int { KOV_BASE_REPLY = 0, KOV_BASE_REQUEST = 1 };
enum KOV_BASE_SEM_MUTEX : int { KOV_BASE_MASTER = 0, KOV_BASE_MUTEX = 1 };

// One process's handles on the mailbox set.
struct KOVBaseOSSemElement {
  void init();  // none is open afterwards

  KOVOSMutexSem baseMutex;
  KOVOSEventSem replyEvent;
  KOVOSEventSem requestEvent;
};

// A time-out raises 1061; any other failure raises the code of its semaphore (1063 to 1066) with
// the semaphore's answer as insert. A value outside an enumeration does nothing.
class KOVBaseSemHandler {
 public:
  explicit KOVBaseSemHandler(const KOVSettings& settings) : settings_(settings) {}
  // The copy's master mutex is not open.
  KOVBaseSemHandler(const KOVBaseSemHandler& other)
      : settings_(other.settings_), element_(other.element_) {}

  void set_semElement(KOVBaseOSSemElement& element) { element_ = &element; }

  // These four raise nothing, and answer with the mutex's code.
  int createMasterSem();
  int openMasterSem();
  int closeMasterSem() { return master_.close(); }
  int removeMasterSem() { return master_.remove(); }
  const KOVOSMutexSem& masterSem() const { return master_; }

  // The mailbox set, named by the key's text. They raise 1050, 1068 and 1060.
  void create(const KOVSharedKey& key);
  void open(const KOVSharedKey& key);
  void close();
  void remove() {}  // the objects go with their last handle

  void lock(KOV_BASE_SEM_MUTEX which);  // waits up to ten minutes
  void unlock(KOV_BASE_SEM_MUTEX which);
  bool isRunning(KOV_BASE_SEM_MUTEX which);

  void wait(KOV_BASE_SEM_EVENT which);  // ten seconds for a reply, without limit for a request
  void post(KOV_BASE_SEM_EVENT which);  // posting a posted event is a failure
  void reset(KOV_BASE_SEM_EVENT which);
  int query(KOV_BASE_SEM_EVENT which);  // 1 when posted

 private:
  KOVOSMutexSem* mutex(KOV_BASE_SEM_MUTEX which);
  KOVOSEventSem* event(KOV_BASE_SEM_EVENT which);

  const KOVSettings& settings_;
  KOVBaseOSSemElement* element_ = nullptr;
  KOVOSMutexSem master_;
};

}  // namespace orn
