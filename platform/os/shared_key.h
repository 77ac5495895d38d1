// The names of the objects that the processes of an instance share, and the objects' answers.
//
// An object exists exactly while some live process holds a handle on it. Handles belong to one
// process, so they have no place in shared memory. A forked child has handles of its own.
#pragma once

#include <string>
#include <string_view>

namespace orn {

// A text and one ASCII character. Objects of different kinds may have the same key.
class KOVSharedKey {
 public:
  KOVSharedKey() = default;
  explicit KOVSharedKey(std::string_view text, char letter = 'A') : text_(text), letter_(letter) {}

  const std::string& text() const { return text_; }
  char letter() const { return letter_; }
  void set_letter(char letter) { letter_ = letter; }
  KOVSharedKey withLetter(char letter) const { return KOVSharedKey(text_, letter); }

  bool operator==(const KOVSharedKey&) const = default;

 private:
  std::string text_;
  char letter_ = 'A';
};

namespace os {

inline constexpr int kDone = 0;
inline constexpr int kNotFound = 2;
inline constexpr int kAccessDenied = 5;  // also any other refusal by the system
inline constexpr int kNotOpen = 6;
inline constexpr int kHeld = 128;
inline constexpr int kAlreadyExists = 183;
inline constexpr int kTimedOut = 258;
inline constexpr int kNotOwner = 288;
inline constexpr int kAlreadyPosted = 299;
inline constexpr int kAlreadyReset = 300;

inline constexpr int kNoWait = 0;
inline constexpr int kNoLimit = -1;

// Gives back the memory of this user's objects whose last holders were killed. Such objects no
// longer exist and are in nobody's way, so this is only tidying up. Only directories and files of
// the forms that our processes make are touched: whatever else is in /dev/shm, even under a name
// that begins like ours, may be somebody's data and is left alone.
void removeAbandonedSharedObjects();

// Where the directories of objects are, and whether a name there is of the form of this user's:
// `removeAbandonedSharedObjects` takes files out of such a directory.
inline constexpr char kSharedObjectsRoot[] = "/dev/shm/";
bool isSharedObjectsDirectoryName(std::string_view name);

// Why this user could not make objects of a key with this text, when something that another user
// owns is in the way: a sentence that names the file and its owner. Empty when none is found.
std::string obstacleToSharedObjects(std::string_view keyText);

}  // namespace os
}  // namespace orn
