// Format, conversions, name comparisons and file helpers of the class-library stand-in.
#include "platform/rtl/SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Plexaro {

namespace {

// Width counts bytes, and text already that long is unchanged. "ab" at width 5 gives "   ab", or
// "ab   " when left-justified.
std::string Pad(std::string text, int width, bool left) {
  if (width > 0 && static_cast<int>(text.size()) < width) {
    std::string fill(width - text.size(), ' ');
    text = left ? text + fill : fill + text;
  }
  return text;
}

[[noreturn]] void FormatError(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<TVarRec> args) {
  return Format(format, std::vector<TVarRec>(args));
}

// Each spec is %[-][width][.precision]conversion and takes the next argument. "%%" writes a
// percent sign. The conversion letter ignores case. Arguments left over are ignored, while a
// missing argument, an unknown conversion or a spec cut off at the end raises EConvertError.
std::string Format(std::string_view format, const std::vector<TVarRec> &args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= format.size()) FormatError(format);
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    bool left = false;
    if (format[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0, precision = -1;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') width = width * 10 + (format[i++] - '0');
    if (i < format.size() && format[i] == '.') {
      precision = 0;
      ++i;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        precision = precision * 10 + (format[i++] - '0');
    }
    if (i >= format.size() || next >= args.size()) FormatError(format);
    char conv = AsciiLower(format[i]);
    const auto &value = args[next++].Value();
    std::string text;
    switch (conv) {
      case 's':
        if (auto *s = std::get_if<std::string>(&value))
          text = *s;
        else if (auto *n = std::get_if<int64_t>(&value))
          text = std::to_string(*n);
        else if (auto *u = std::get_if<uint64_t>(&value))
          text = std::to_string(*u);
        else
          text = FloatToStr(std::get<double>(value));
        // Precision cuts %s to that many bytes: "%.3s" of "abcdef" gives "abc".
        if (precision >= 0 && static_cast<int>(text.size()) > precision) text.resize(precision);
        break;
      case 'd':
      case 'u':
      case 'x': {
        uint64_t magnitude;
        bool negative = false;
        if (auto *n = std::get_if<int64_t>(&value)) {
          negative = *n < 0;
          // Negating in unsigned arithmetic avoids signed overflow, so the smallest int64_t still
          // yields its magnitude. For example, -5 gives 5.
          magnitude = negative ? 0 - static_cast<uint64_t>(*n) : static_cast<uint64_t>(*n);
        } else if (auto *u = std::get_if<uint64_t>(&value)) {
          magnitude = *u;
        } else {
          FormatError(format);
        }
        // %u of a negative number prints its two's-complement bits: -1 gives 18446744073709551615.
        if (conv == 'u' && negative) magnitude = static_cast<uint64_t>(std::get<int64_t>(value));
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, magnitude, conv == 'x' ? 16 : 10);
        std::string digits(buf, r.ptr);
        if (conv == 'x' && format[i] == 'X') digits = UpperCase(digits);
        // Precision pads the digits with zeros before the sign is added: "%.4d" of -7 gives
        // "-0007".
        if (precision > static_cast<int>(digits.size())) digits.insert(0, precision - digits.size(), '0');
        text = (negative && conv == 'd' ? "-" : "") + digits;
        break;
      }
      case 'f':
      case 'g':
      case 'e': {
        double d;
        if (auto *f = std::get_if<double>(&value))
          d = *f;
        else if (auto *n = std::get_if<int64_t>(&value))
          d = static_cast<double>(*n);
        else if (auto *u = std::get_if<uint64_t>(&value))
          d = static_cast<double>(*u);
        else
          FormatError(format);
        // %g without a precision uses FloatToStr. Every other float spec goes to snprintf with a
        // precision of 2 by default, so "%f" of 3.14159 gives "3.14".
        if (conv == 'g' && precision < 0) {
          text = FloatToStr(d);
        } else {
          char buf[512];
          // Builds a spec such as "%.*e" from the lower-cased conversion, with the precision
          // passed as an argument.
          char spec[8] = {'%', '.', '*', conv, 0};
          std::snprintf(buf, sizeof buf, spec, precision < 0 ? 2 : precision, d);
          text = buf;
        }
        break;
      }
      default:
        FormatError(format);
    }
    out += Pad(std::move(text), width, left);
  }
  return out;
}

void AssertionFailed(const char *file, int line, const char *message) {
  std::string unit = file ? file : "";
  // Keeps only the part after the last slash or backslash: "src/a/b.cpp" gives "b.cpp".
  if (auto pos = unit.find_last_of("/\\"); pos != std::string::npos) unit.erase(0, pos + 1);
  throw EAssertionFailed(Format("Assertion failure: %s (%s, line %d)", {message, unit, line}));
}

// Only ASCII letters change; every other byte, UTF-8 included, passes through.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = AsciiLower(c);
  return r;
}

// Compares bytes after folding to upper case, as unsigned values, so '_' sorts after every letter.
// When one string is a prefix of the other, the shorter comes first: "ab" against "ABC" gives -1.
int CompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
    unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareStr(std::string_view a, std::string_view b) {
  // Folds the sign of compare into -1, 0 or 1.
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

size_t PosText(std::string_view needle, std::string_view s) {
  // An empty needle is found at offset 0. Otherwise the result is the byte offset of the first
  // case-insensitive match, or npos.
  if (needle.empty()) return 0;
  for (size_t i = 0; i + needle.size() <= s.size(); ++i)
    if (SameText(s.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

namespace {
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// The loop runs one step past the end so the last item is emitted. With Quoted, separators inside
// double quotes do not split, and the quotes stay in the item. Trimmed and Quoted, the text a,
// "b,c",,d gives a, "b,c" and d, and the empty item is kept only with KeepEmpty. An empty list
// gives no items even with KeepEmpty.
std::vector<std::string> SplitList(std::string_view list, char separator, const TListSplit &how) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && how.Quoted && list[i] == '"') quoted = !quoted;
    if (i < list.size() && (list[i] != separator || quoted)) continue;
    const std::string_view raw = list.substr(start, i - start);
    std::string item = how.Trimmed ? Trim(raw) : std::string(raw);
    if (!item.empty() || how.KeepEmpty) items.push_back(std::move(item));
    start = i + 1;
  }
  return items;
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

// Trims, drops one leading '+', and reads "$" or "0x" as hexadecimal. The whole text must be
// consumed. Hexadecimal is read unsigned and reinterpreted, so "$FFFFFFFFFFFFFFFF" gives -1. "0x"
// on its own falls through to decimal and fails.
bool TryStrToInt64(std::string_view s, int64_t &v) {
  std::string t = Trim(s);
  std::string_view text = t;
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  if (text[0] == '$' || (text.size() > 2 && text[0] == '0' && AsciiLower(text[1]) == 'x')) {
    text.remove_prefix(text[0] == '$' ? 1 : 2);
    uint64_t u;
    auto r = std::from_chars(text.data(), text.data() + text.size(), u, 16);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    v = static_cast<int64_t>(u);
    return true;
  }
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError(Format("'%s' is not a valid integer value", {s}));
  return v;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

int StrToInt(std::string_view s) {
  int64_t v;
  // Parses as 64 bits first so the range check can reject, for example, "3000000000" for int.
  if (!TryStrToInt64(s, v) || v < INT32_MIN || v > INT32_MAX)
    throw EConvertError(Format("'%s' is not a valid integer value", {s}));
  return static_cast<int>(v);
}

int StrToIntDef(std::string_view s, int def) {
  int64_t v;
  if (!TryStrToInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return def;
  return static_cast<int>(v);
}

std::string FloatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  // to_chars writes the shortest text that reads back to the same value, with '.' as the decimal
  // point whatever the locale.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string text(buf, r.ptr);
  // Plain digits for ordinary magnitudes, as the class library writes them (1E20, not 1e+20).
  if (auto e = text.find('e'); e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    int exponent = std::stoi(text.substr(e + 1));
    // stoi accepts the "+" of a positive exponent. "1e-07" becomes "1E-7".
    text = mantissa + "E" + (exponent < 0 ? "-" : "") + std::to_string(std::abs(exponent));
  }
  return text;
}

bool TryStrToFloat(std::string_view s, double &v) {
  std::string t = Trim(s);
  std::string_view text = t;
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // from_chars accepts no leading '+', which is why one is dropped above. It also ignores the
  // locale.
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError(Format("'%s' is not a valid floating point value", {s}));
  return v;
}

std::string BoolToStr(bool v, bool useBoolStrs) {
  if (useBoolStrs) return v ? "True" : "False";
  return v ? "-1" : "0";
}

// Wraps s in quote characters and doubles each embedded one: it's with ' gives 'it''s'.
std::string QuotedStr(std::string_view s, char quote) {
  std::string r(1, quote);
  for (char c : s) {
    r += c;
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}

// Only text that both starts and ends with the quote is changed. Inside, each doubled quote
// collapses to one: 'it''s' gives it's. The i + 2 bound keeps the closing quote from being taken
// as the second of a pair.
std::string AnsiDequotedStr(std::string_view s, char quote) {
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return std::string(s);
  std::string r;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    r += s[i];
    if (s[i] == quote && i + 2 < s.size() && s[i + 1] == quote) ++i;
  }
  return r;
}

// Scans left to right and never rescans inserted text, so matches do not overlap: replacing "aa"
// with "x" in "aaa" gives "xa".
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to, bool ignoreCase) {
  if (from.empty()) return std::string(s);
  std::string r;
  size_t i = 0;
  while (i < s.size()) {
    bool match = i + from.size() <= s.size() &&
                 (ignoreCase ? SameText(s.substr(i, from.size()), from) : s.substr(i, from.size()) == from);
    if (match) {
      r += to;
      i += from.size();
    } else {
      r += s[i++];
    }
  }
  return r;
}

bool FileExists(const std::string &path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts as a file.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string &path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the trailing delimiter: "/a/b.txt" gives "/a/", and a bare name gives "".
std::string ExtractFilePath(std::string_view path) {
  auto pos = path.rfind(PathDelim);
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string ExtractFileName(std::string_view path) {
  auto pos = path.rfind(PathDelim);
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string ExtractFileExt(std::string_view path) {
  // Looks only in the file name, so a dot in a folder is ignored. The extension includes its dot.
  std::string name = ExtractFileName(path);
  auto pos = name.rfind('.');
  return pos == std::string::npos ? std::string() : name.substr(pos);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string p(path);
  auto slash = p.rfind(PathDelim);
  auto dot = p.rfind('.');
  // A dot before the last delimiter belongs to a folder and is left alone: "/a.d/file" with ".txt"
  // gives "/a.d/file.txt".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
  return p + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string p(path);
  if (p.empty() || p.back() != PathDelim) p += PathDelim;
  return p;
}

std::string ExpandFileName(std::string_view path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(std::filesystem::path(std::string(path)), ec);
  // Makes the path absolute, then removes "." and ".." as text without touching the disk. On error
  // it returns the input unchanged.
  return ec ? std::string(path) : abs.lexically_normal().string();
}

std::string ExecutableFileName() {
  std::error_code ec;
  // Reads the Linux /proc link to the running executable, and gives "" when it cannot.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

namespace {

// The file a path finally names: symbolic links followed one by one (a link's relative target
// counts from the link's folder), also when the last one points at nothing yet.
std::string FollowSymlinks(const std::string &path) {
  std::string current = path;
  // Stops after 40 links and raises ELOOP, so a cycle of links cannot loop forever.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n <= 0) return current;
    target.resize(static_cast<size_t>(n));
    // A relative target counts from the link's folder: the link "/x/l" pointing at "t" leads to
    // "/x/t".
    if (target[0] != PathDelim) {
      const size_t slash = current.rfind(PathDelim);
      target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
    current = target;
  }
  throw EInOutError(Format("Cannot write file \"%s\". %s", {path, std::strerror(ELOOP)}));
}

}  // namespace

void WriteFileAtomically(const std::string &path, std::string_view content, unsigned mode) {
  // A symbolic link stays: its target is replaced, by a temporary file in the target's folder.
  const std::string target = FollowSymlinks(path);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;  // keep an existing file's mode
  // The temporary file sits beside the target, so the final rename stays within one file system
  // and replaces the target in one step. Readers see the old file or the new one, never a partial
  // write.
  std::string temp = target + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw EInOutError(Format("Cannot create file \"%s\". %s", {path, std::strerror(errno)}));
  // mkstemp creates the file with mode 0600, so the wanted mode is applied explicitly.
  bool ok = ::fchmod(fd, mode) == 0;
  size_t done = 0;
  // Partial writes continue from the bytes already written, and EINTR retries the same write.
  while (ok && done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // fsync runs before the rename so the content is on disk before the name points at it.
  ok = ok && ::fsync(fd) == 0;
  int saved = errno;
  ok = (::close(fd) == 0) && ok;
  // When only the rename fails, its errno is reported. In every failure the temporary file is
  // removed so nothing is left beside the target.
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    if (ok) saved = errno;
    ::unlink(temp.c_str());
    throw EInOutError(Format("Cannot write file \"%s\". %s", {path, std::strerror(saved)}));
  }
}

std::string ReadFileToString(const std::string &path) {
  // Binary mode reads the bytes unchanged, with no line-end translation. The whole file is copied
  // through the stream buffer.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError(Format("Cannot open file \"%s\". %s", {path, std::strerror(errno)}));
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace Plexaro
