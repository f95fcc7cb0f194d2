// TStrings, the class library's abstract list of text lines with an object per line, and
// TStringList, its in-memory form with sorting, duplicate rules, change events and ownership.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Classes.h"

namespace Plexaro {

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Lines are compared through CompareStrings: without case (ASCII folding) unless a TStringList
// is CaseSensitive. Index failures raise EStringListError "List index out of bounds (%d)".
class TStrings : public TPersistent {
 public:
  TStrings() = default;
  ~TStrings() override = default;
  TStrings(const TStrings &) = delete;
  TStrings &operator=(const TStrings &) = delete;

  // The primitives a descendant supplies; everything else is built on them.
  virtual int GetCount() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string &s);   // keeps the line's object
  virtual TObject *GetObject(int index) const;         // nullptr unless the list keeps objects
  virtual void PutObject(int index, TObject *object);  // ignored unless the list keeps objects
  virtual void Insert(int index, const std::string &s) = 0;
  virtual void InsertObject(int index, const std::string &s, TObject *object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  virtual int Add(const std::string &s);  // the new line's index
  virtual int AddObject(const std::string &s, TObject *object);
  void AddStrings(const TStrings *strings);       // lines and objects, in one update
  virtual int IndexOf(std::string_view s) const;  // -1 when absent
  virtual int IndexOfName(std::string_view name) const;
  int IndexOfObject(const TObject *object) const;
  virtual void Exchange(int index1, int index2);
  virtual void Move(int curIndex, int newIndex);
  bool Equals(const TStrings *strings) const;  // the same lines in the same order, case counting

  // Copies the lines and objects of another TStrings (one change); the list's own settings
  // (separators, sorting) stay. Other sources go to TPersistent.
  void Assign(const TPersistent *source) override;

  int Count() const { return GetCount(); }
  std::string Strings(int index) const { return Get(index); }
  void SetStrings(int index, const std::string &s) { Put(index, s); }
  std::string operator[](int index) const { return Get(index); }
  TObject *Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, TObject *object) { PutObject(index, object); }

  // Name=value lines. The name is the text before the first NameValueSeparator ("" when the
  // line has none); Values gives "" for a missing name, and setting an empty value deletes
  // the line.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;
  void SetValues(std::string_view name, const std::string &value);
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char value) { FNameValueSeparator = value; }

  // Every line followed by sLineBreak. Setting splits at LF, CR LF and CR; a final line break
  // makes no empty last line.
  std::string Text() const { return GetTextStr(); }
  void SetText(std::string_view text) { SetTextStr(text); }
  virtual std::string GetTextStr() const;
  virtual void SetTextStr(std::string_view text);

  // One line of items separated by Delimiter. Writing quotes with QuoteChar (embedded quotes
  // doubled) every item that holds a blank or control character, the delimiter or the quote;
  // a list of one empty line gives two quotes. Reading unquotes quoted items and, unless
  // StrictDelimiter, skips blanks around items and splits unquoted items at blanks.
  // CommaText is the same with ',' and '"' and StrictDelimiter off, whatever the settings.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char value) { FDelimiter = value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char value) { FQuoteChar = value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }

  // Nested; changes inside report once, at the final EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // UTF-8 text; a UTF-8 byte-order mark is dropped on loading. Saving goes through a temporary
  // file and a rename. Failures raise EInOutError.
  void LoadFromFile(const std::string &fileName);
  void SaveToFile(const std::string &fileName) const;

 protected:
  virtual int CompareStrings(std::string_view s1, std::string_view s2) const;  // <0, 0, >0
  virtual void SetUpdateState(bool updating);  // entering (true) and leaving (false) an update
  [[noreturn]] static void IndexError(int index);

  // Runs body inside BeginUpdate/EndUpdate; when body raises, the update still ends, and the
  // body's exception is the one that leaves.
  template <typename Body>
  void InUpdate(Body &&body) {
    BeginUpdate();
    try {
      body();
    } catch (...) {
      EndUpdateQuietly();
      throw;
    }
    EndUpdate();
  }

 private:
  void EndUpdateQuietly() noexcept;
  std::string JoinDelimited(char delimiter, char quote, bool strict) const;
  void SplitDelimited(std::string_view text, char delimiter, char quote, bool strict);
  int FUpdateCount = 0;
  char FNameValueSeparator = '=';
  char FDelimiter = ',';
  char FQuoteChar = '"';
  bool FStrictDelimiter = false;
};

class TStringList;
// Compares the lines at two indexes of the list: <0, 0, >0.
using TStringListSortCompare = std::function<int(TStringList *list, int index1, int index2)>;

// Duplicates applies to sorted lists only: dupIgnore keeps the line already there (its
// spelling and object) and Add returns its index, dupError raises EStringListError "String
// list does not allow duplicates", dupAccept inserts before the equal lines. Changing a sorted
// list by position (Insert, SetStrings, Exchange, Move) raises EStringListError "Operation not
// allowed on sorted list".
class TStringList : public TStrings {
 public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
  ~TStringList() override;

  int GetCount() const override { return static_cast<int>(FList.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string &s) override;
  TObject *GetObject(int index) const override;
  void PutObject(int index, TObject *object) override;  // never frees the object it replaces
  void Insert(int index, const std::string &s) override;
  void InsertObject(int index, const std::string &s, TObject *object) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const std::string &s) override;
  int AddObject(const std::string &s, TObject *object) override;
  int IndexOf(std::string_view s) const override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;

  // Binary search, meaningful on a sorted list: true when a line equals s (index is the first
  // such line); otherwise index is where s would be inserted.
  virtual bool Find(std::string_view s, int &index) const;
  virtual void Sort();
  // Stable; does nothing on a Sorted list, whose order is fixed.
  virtual void CustomSort(const TStringListSortCompare &compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);  // re-sorts a sorted list
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  // An owning list frees the objects of deleted lines, on Clear and when it dies.
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

  // OnChanging before and OnChange after each change. Inside BeginUpdate/EndUpdate: OnChanging
  // before the first change, OnChange once at the final EndUpdate, and neither when nothing
  // changed.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  int CompareStrings(std::string_view s1, std::string_view s2) const override;
  void SetUpdateState(bool updating) override;
  virtual void Changing();
  virtual void Changed();

 private:
  struct TStringItem {
    std::string FString;
    TObject *FObject = nullptr;
  };
  void CheckIndex(int index, int limit) const;
  void CheckUnsorted() const;
  void InsertItem(int index, const std::string &s, TObject *object);
  void SortBy(const TStringListSortCompare &compare);
  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FOwnsObjects = false;
  bool FChangingSent = false;     // inside an update: OnChanging has fired
  bool FChangedInUpdate = false;  // inside an update: something changed
};

}  // namespace Plexaro
