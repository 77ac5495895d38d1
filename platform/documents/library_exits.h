// The C interface of a document library: the shared object through which orn reads documents.
//
// The library service NAME is the file NAME.so in the installation's library folder. It exports
// one function, ornLibraryExits. This header is plain C, and all that a library needs.
//
// A library handle, with its documents, is used by one thread at a time; several handles may be in
// use at once. Ids are byte strings with a length, and are not zero-terminated. No exit may throw.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ORN_LIBRARY_VERSION = 1,
  // Room for an exit's explanation of a failure. The areas arrive zeroed, and may be filled to the
  // last byte.
  ORN_LIBRARY_MESSAGE_SIZE = 50,
  ORN_STATUS_MESSAGE_SIZE = 16,
};

// What became of a document.
enum OrnDocumentStatus {
  ORN_DOCUMENT_AVAILABLE = 1501,         // it can be read; as a reported status: it was indexed
  ORN_DOCUMENT_LEFT_OUT = 1502,          // deleted from the index, or not meant to be in it
  ORN_DOCUMENT_NOT_INDEXED = 1503,       // it is there, but its text could not be indexed
  ORN_DOCUMENT_UNREADABLE = 1504,        // it may not be read, or reading it failed
  ORN_DOCUMENT_ADD_WITHDRAWN = 1505,     // the request to index it was cleared from the queue
  ORN_DOCUMENT_DELETE_WITHDRAWN = 1506,  // the request to delete it was cleared from the queue
  ORN_DOCUMENT_GONE = 1507,              // it no longer exists: a clean-up deletes it
  ORN_DOCUMENT_NOT_NOW = 1508,           // it can't be had now: the next update tries again
};

struct OrnLibraryExits {
  int version;  // ORN_LIBRARY_VERSION

  // Prepares the library for one index. Returns 0 and sets `*library`, or returns an error number
  // of the library's own, which fails the function that needed the library.
  int (*openLibrary)(const char* indexId, size_t indexIdLength, const char* libraryId,
                     size_t libraryIdLength, void** library, char* message);
  void (*closeLibrary)(void* library);

  // Returns an OrnDocumentStatus. With ORN_DOCUMENT_AVAILABLE, and only then, `*document` is set
  // and will be closed.
  int (*openDocument)(void* library, const char* id, size_t idLength, void** document,
                      char* message);
  // Delivers the next 1 to `capacity` bytes, or 0 at the end, and returns ORN_DOCUMENT_AVAILABLE.
  // Any other status becomes the document's.
  int (*readDocument)(void* document, char* buffer, size_t capacity, size_t* length, char* message);
  void (*closeDocument)(void* document);

  // The status exit; null in a library that doesn't care what became of its documents.
  //
  // `items` is a run of data-stream items (16-bit length including the 5 header bytes, 16-bit code
  // point, type byte, body; integers big-endian). For each document there are
  //
  //   0x006A  its id
  //   0x0450  the time of the run, 8 bytes
  //   0x03F4  its OrnDocumentStatus, 16 bits
  //   0x0227  an error code that gives the reason, 32 bits; left out when there is none
  //
  // `flag` is 1. Returns 0, or an error number of the library's own; then all statuses of this
  // delivery are offered again with the next one. So a status may arrive more than once.
  int (*takeStatuses)(void* library, uint32_t length, const unsigned char* items, int flag,
                      char* message);
};

// The one function a library exports. The table must last as long as the library is loaded.
__attribute__((visibility("default"))) const struct OrnLibraryExits* ornLibraryExits(void);

#ifdef __cplusplus
}
#endif
