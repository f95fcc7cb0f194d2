// Basic services of the class library: the exception family, Format, the always-on assertion,
// ASCII-folding name comparisons and the string, number and file helpers the suite calls.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Plexaro {

inline constexpr const char *sLineBreak = "\n";

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  ~Exception() override = default;
  const std::string &Message() const { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  const char *what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// Exceptions of the class library, each a plain subclass so callers can catch by kind.
#define PLEXARO_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {                  \
   public:                                    \
    using Base::Base;                         \
  };
PLEXARO_DECLARE_EXCEPTION(EAbort, Exception)
PLEXARO_DECLARE_EXCEPTION(EConvertError, Exception)
PLEXARO_DECLARE_EXCEPTION(EListError, Exception)
PLEXARO_DECLARE_EXCEPTION(EStringListError, EListError)
PLEXARO_DECLARE_EXCEPTION(EAssertionFailed, Exception)
PLEXARO_DECLARE_EXCEPTION(EVariantError, Exception)
PLEXARO_DECLARE_EXCEPTION(EInvalidOperation, Exception)
PLEXARO_DECLARE_EXCEPTION(EInvalidCast, Exception)
PLEXARO_DECLARE_EXCEPTION(EInOutError, Exception)
PLEXARO_DECLARE_EXCEPTION(EComponentError, Exception)
PLEXARO_DECLARE_EXCEPTION(ENotImplemented, Exception)

// One argument of Format: an integer, an unsigned integer, a floating value or a string.
class TVarRec {
 public:
  TVarRec(int v) : FValue(static_cast<int64_t>(v)) {}
  TVarRec(long v) : FValue(static_cast<int64_t>(v)) {}
  TVarRec(long long v) : FValue(static_cast<int64_t>(v)) {}
  TVarRec(unsigned v) : FValue(static_cast<uint64_t>(v)) {}
  TVarRec(unsigned long v) : FValue(static_cast<uint64_t>(v)) {}
  TVarRec(unsigned long long v) : FValue(static_cast<uint64_t>(v)) {}
  TVarRec(double v) : FValue(v) {}
  TVarRec(const char *v) : FValue(std::string(v ? v : "")) {}
  TVarRec(std::string v) : FValue(std::move(v)) {}
  TVarRec(std::string_view v) : FValue(std::string(v)) {}
  const std::variant<int64_t, uint64_t, double, std::string> &Value() const { return FValue; }

 private:
  std::variant<int64_t, uint64_t, double, std::string> FValue;
};

// Formats "%s", "%d", "%u", "%x", "%f", "%g" and "%%" with optional "-", width and precision.
// A missing or mismatched argument raises EConvertError, as the class library does.
std::string Format(std::string_view format, std::initializer_list<TVarRec> args);
std::string Format(std::string_view format, const std::vector<TVarRec> &args);

// Always-on assertion: raises EAssertionFailed naming the unit (file name without folders)
// and the line.
[[noreturn]] void AssertionFailed(const char *file, int line, const char *message);
#define PLEXARO_ASSERT(cond)                                                  \
  do {                                                                        \
    if (!(cond)) ::Plexaro::AssertionFailed(__FILE__, __LINE__, #cond);       \
  } while (0)

// Names compare with ASCII case folding only, everywhere.
char AsciiUpper(char c);
char AsciiLower(char c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);  // <0, 0, >0
int CompareStr(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
size_t PosText(std::string_view needle, std::string_view s);  // npos when absent

// Blanks are the ASCII control characters and space, as the class library trims.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// How SplitList reads a list.
struct TListSplit {
  bool Quoted = false;     // a separator between double quotes belongs to the item
  bool KeepEmpty = false;  // an empty item keeps its place (an empty list still has none)
  bool Trimmed = true;     // blanks around an item are dropped
};
// The items of a list such as "A; B;C" (field, key and parameter lists); the quotes of a
// quoted item stay in it.
std::vector<std::string> SplitList(std::string_view list, char separator = ';', const TListSplit &how = {});

std::string IntToStr(int64_t v);
int StrToInt(std::string_view s);  // EConvertError "'%s' is not a valid integer value"
int StrToIntDef(std::string_view s, int def);
int64_t StrToInt64(std::string_view s);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt64(std::string_view s, int64_t &v);
std::string FloatToStr(double v);  // shortest text that reads back the same value
double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, double &v);
std::string BoolToStr(bool v, bool useBoolStrs = false);

std::string QuotedStr(std::string_view s, char quote = '\'');  // doubles embedded quotes
std::string AnsiDequotedStr(std::string_view s, char quote);
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to,
                             bool ignoreCase = false);

// Files and paths (the folder separator is "/").
inline constexpr char PathDelim = '/';
bool FileExists(const std::string &path);
bool DirectoryExists(const std::string &path);
std::string ExtractFilePath(std::string_view path);  // with the trailing "/"
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);   // with the dot
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExpandFileName(std::string_view path);
std::string ExecutableFileName();  // the running program's full path
// Writes a whole file through a temporary file beside it and a rename; mode applies to a new
// file (0600 for files that may hold connection parameters). Raises EInOutError on failure.
void WriteFileAtomically(const std::string &path, std::string_view content, unsigned mode = 0644);
std::string ReadFileToString(const std::string &path);  // EInOutError when it cannot be read

}  // namespace Plexaro
