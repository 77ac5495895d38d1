// The semaphores that the processes of a server share. What they guard is the server's affair.
#pragma once

#include "platform/os/semaphores.h"

namespace orn {

enum KOV_COM_SRV_MUTEX : int { kFirstServerMutex = 0, kSecondServerMutex = 1 };

// One process's handles.
struct ServerSemaphores {
  void init();  // none is open afterwards

  KOVOSEventSem event;
  KOVOSMutexSem first;
  KOVOSMutexSem second;
};

// A failure is raised with the semaphore's answer as insert.
class KOVComSrvSemHandler {
 public:
  void set_semaphores(ServerSemaphores& semaphores) { semaphores_ = &semaphores; }

  // The set is named by the key's text. They raise 1050, 1068 and 1060.
  void create(const KOVSharedKey& key);
  void open(const KOVSharedKey& key);
  void close();
  void remove() {}  // the objects go with their last handle

  // Waits without limit; 1052. A value outside the enumeration does nothing.
  void lock(KOV_COM_SRV_MUTEX which);
  void unlock(KOV_COM_SRV_MUTEX which);

  // These raise nothing, and answer as the event does. The wait is ten seconds.
  int wait();
  int post() { return semaphores_->event.post(); }
  int reset() { return semaphores_->event.reset(); }

 private:
  KOVOSMutexSem* mutex(KOV_COM_SRV_MUTEX which);

  ServerSemaphores* semaphores_ = nullptr;
};

}  // namespace orn
