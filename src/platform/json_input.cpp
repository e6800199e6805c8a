/*
 * Turns text from outside into a checked JSON value and makes whatever messages quote from it
 * printable. Text that readTextFile has read whole can go to parseJson, which runs the library's
 * event parser over a StrictBuilder. The builder grows the document in place through a stack of
 * pointers to the open containers, and ends the parse by returning false once it has filled in the
 * JsonProblem. The read and the parse write their output only on success, so a failure leaves the
 * caller's previous value alone. writeFileReplacing is the opposite direction and shares no state
 * with them.
 */
#include "platform/json_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

using nlohmann::json;

namespace {

// Length of the well-formed UTF-8 sequence at `s[i]`, or 0 when the bytes there are not one.
size_t utf8Length(std::string_view s, size_t i) {
  // Past the end this yields 0, which is no continuation byte, so a sequence cut off by the end of
  // the text counts as malformed without a separate length check.
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(k) >= lo && at(k) <= hi; };
  const unsigned b = at(0);
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes. C3 A9 gives 2,
  // C0 AF gives 0.
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    // The second byte's range is narrower after two lead bytes: 0xE0 needs at least 0xA0, or the
    // character would fit in two bytes, and 0xED at most 0x9F, which keeps out the surrogates
    // U+D800 to U+DFFF.
    const bool second = b == 0xE0 ? cont(1, 0xA0) : b == 0xED ? cont(1, 0x80, 0x9F) : cont(1);
    return second && cont(2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    // Likewise 0xF0 needs at least 0x90 to rule out overlong forms, and 0xF4 at most 0x8F to stay
    // within U+10FFFF.
    const bool second = b == 0xF0 ? cont(1, 0x90) : b == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
    return second && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

// The high half of the byte picks the first digit and the low half the second: 0x1B becomes \x1B.
std::string hexByte(unsigned char b) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("\\x") + digits[b >> 4] + digits[b & 0xF];
}

// Builds the document from the parser's events, watching nesting depth and repeated keys.
class StrictBuilder : public nlohmann::json_sax<json> {
 public:
  StrictBuilder(const std::string& text, json& root, JsonProblem& problem) : text_(text), root_(root), problem_(problem) {}

  bool null() override { return place(json(nullptr)); }
  bool boolean(bool v) override { return place(json(v)); }
  bool number_integer(number_integer_t v) override { return place(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return place(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return place(json(v)); }
  bool string(string_t& v) override { return place(json(std::move(v))); }
  bool binary(binary_t& v) override { return place(json::binary(std::move(v))); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    // Keys arrive only inside an object, so the top of the stack is that object. The check has to
    // come before the value is placed, since put() would overwrite the earlier one.
    if (stack_.back()->contains(k)) {
      problem_.key = k;
      problem_.message = "duplicate key " + quotedName(k) + " in " + where() + "; each key may be given once";
      return false;
    }
    key_ = std::move(k);
    return true;
  }

  // `position` is where the parser stopped, just past `token`, for a number too large to hold as
  // well; the message points at the token's first character.
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) override {
    // The library's explanation without its "[json.exception...] parse error at ...: " prefix.
    std::string detail = ex.what();
    if (size_t close = detail.find("] "); close != std::string::npos) detail = detail.substr(close + 2);
    // A number overflow has no "parse error at" part, so for it only the bracketed prefix is cut.
    if (detail.rfind("parse error", 0) == 0)
      if (size_t colon = detail.find(": "); colon != std::string::npos) detail = detail.substr(colon + 2);
    // Clamped at both ends, because lineAndColumn() indexes the text up to this offset.
    const size_t start = std::min(position >= token.size() ? position - token.size() : 0, text_.size());
    problem_.message = "invalid JSON at " + lineAndColumn(start) + ": " + printable(detail);
    return false;
  }

 private:
  std::string lineAndColumn(size_t byte) const {
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < byte; ++i)
      if (text_[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    return "line " + std::to_string(line) + ", column " + std::to_string(byte - lineStart + 1);
  }

  // "the top-level object", or the path of the innermost open object: "objects[2].components[0]".
  std::string where() const {
    if (stack_.size() == 1) return "the top-level object";
    std::string path;
    // Stops one short of the top: each step names the child that leads from container i to
    // container i + 1, and the innermost object has no open child.
    for (size_t i = 0; i + 1 < stack_.size(); ++i) {
      const json& container = *stack_[i];
      // Appended piece by piece: "x" + a temporary makes GCC's -Wrestrict see an overlap.
      if (container.is_array()) {
        path += '[';
        // The open child was appended when it was opened, so it is the array's last element: with
        // three elements the index is 2.
        path += std::to_string(container.size() - 1);
        path += ']';
      } else {
        if (!path.empty()) path += '.';
        path += printable(keys_[i + 1], 64);
      }
    }
    return "the object at " + path;
  }

  // The returned address stays valid while it is on stack_: an array gets another element, which
  // may move its storage, only after the open child has been closed and popped.
  json* put(json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    // The key was found to be new in key(), so this creates the member.
    json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }

  bool place(json v) {
    put(std::move(v));
    return true;
  }

  bool open(json container) {
    // The outermost container counts as level 1, so the 512th is accepted and the 513th refused.
    if (stack_.size() >= static_cast<size_t>(kMaxJsonDepth)) {
      problem_.message = "JSON nests more than " + std::to_string(kMaxJsonDepth) + " lists and objects deep";
      return false;
    }
    // For an element of an array this is a leftover key, which where() does not read because it
    // prints the index there.
    keys_.push_back(key_);  // the key this container is placed under, for where()
    stack_.push_back(put(container));
    return true;
  }

  bool close() {
    // Both stacks shrink together so that their indexes keep matching. key_ may still hold an
    // inner key, but the next member of an object brings its own through key() first.
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }

  const std::string& text_;
  json& root_;
  JsonProblem& problem_;
  std::vector<json*> stack_;       // open containers, outermost first
  std::vector<std::string> keys_;  // keys_[i]: the key stack_[i] sits under in its parent
  std::string key_;
};

}  // namespace

bool readTextFile(const std::string& path, size_t maxBytes, std::string& out, std::string& reason, bool* notFound) {
  if (notFound) *notFound = false;
  // Non-blocking, so that a pipe or a terminal never stalls the reader; regular files ignore it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, as building the message could change errno.
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      if (notFound) *notFound = true;
      reason = "file not found";
    } else {
      reason = std::string("cannot be opened: ") + std::strerror(err);
    }
    return false;
  }
  // Closes the descriptor on every return below, and also if growing the text throws.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Examines the open descriptor rather than the path, so the answer is about the very file that
  // is read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    reason = std::string("cannot be examined: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode)                              ? "not a regular file: it is a folder"
             : S_ISFIFO(st.st_mode)                           ? "not a regular file: it is a pipe"
             : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)     ? "not a regular file: it is a device"
             : S_ISSOCK(st.st_mode)                           ? "not a regular file: it is a socket"
                                                              : "not a regular file";
    return false;
  }
  const std::string tooLarge = "file too large (more than " + std::to_string(maxBytes) + " bytes)";
  // A file of exactly maxBytes passes. Checking before the reserve keeps a huge file from claiming
  // memory.
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    reason = tooLarge;
    return false;
  }
  std::string text;
  text.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    // Files whose size the system does not report (under /proc) are measured as they are read.
    if (text.size() + static_cast<size_t>(n) > maxBytes) {
      reason = tooLarge;
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  out = std::move(text);
  return true;
}

bool writeFileReplacing(const std::string& path, const std::string& bytes, std::string& reason) {
  // In the same folder as the target, so the rename stays within one directory. A leftover file of
  // that name is overwritten.
  const std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    reason = std::string("cannot be created: ") + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Kept because fclose may change errno before the message is built.
  const int writeError = errno;
  // fclose comes first in the test so that the file is closed even after a short write. It also
  // flushes buffered bytes, so a full disk may show up only here.
  if (std::fclose(f) != 0 || !written) {
    reason = std::string("cannot be written: ") + std::strerror(written ? errno : writeError);
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    reason = std::string("cannot be replaced: ") + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool parseJson(const std::string& text, json& out, JsonProblem& problem) {
  json root;
  StrictBuilder builder(text, root, problem);
  bool ok = false;
  try {
    // The last argument is strict mode: anything but white space after the value is an error.
    ok = json::sax_parse(text, &builder, json::input_format_t::json, true);
  } catch (const std::exception& e) {
    // The handler reports every parse failure itself; this is memory running out.
    problem.message = std::string("cannot be parsed: ") + e.what();
    return false;
  }
  if (!ok) return false;
  out = std::move(root);
  return true;
}

std::string printable(std::string_view text, size_t maxChars) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < text.size();) {
    // Tested only while text remains, so a text of exactly maxChars gets no dots. With a limit of
    // 2, "ab" stays whole and "abc" becomes "ab...".
    if (chars == maxChars) {
      out += "...";
      break;
    }
    const size_t n = utf8Length(text, i);
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // C1 controls (U+0080 to U+009F) are two bytes, 0xC2 then 0x80..0x9F.
    const bool control = n == 1 ? (b < 0x20 || b == 0x7F)
                                : n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (n == 0 || control) {
      // A malformed byte is escaped alone and scanning resumes at the next one; a C1 control gives
      // both bytes, so U+0085 prints as \xC2\x85. Either counts as one character towards the
      // limit, so the output can be longer than maxChars.
      for (size_t k = 0; k < std::max<size_t>(n, 1); ++k) out += hexByte(static_cast<unsigned char>(text[i + k]));
      i += std::max<size_t>(n, 1);
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
    ++chars;
  }
  return out;
}

std::string quotedName(std::string_view name) {
  std::string out = "\"";
  out += printable(name, 64);
  out += '"';
  return out;
}

}  // namespace platform
