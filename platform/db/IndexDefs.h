// Index definitions of a data set (TIndexDef, TIndexDefs) and its check constraints
// (TCheckConstraint, TCheckConstraints).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"

namespace Plexaro {

class TIndexDefs;

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = TSet<TIndexOption>;

class TIndexDef : public TPersistent {
 public:
  TIndexDefs *Collection() const { return FCollection; }
  int Index() const;

  const std::string &Name() const { return FName; }
  // Names are unique in their list without regard to case (empty names excepted): a name
  // another definition has raises EDatabaseError "Duplicate name '%s' in %s" and changes nothing.
  void SetName(const std::string &value);
  const std::string &Fields() const { return FFields; }  // column names joined by ";"
  void SetFields(const std::string &value) { FFields = value; }
  const std::string &DescFields() const { return FDescFields; }
  void SetDescFields(const std::string &value) { FDescFields = value; }
  const std::string &CaseInsFields() const { return FCaseInsFields; }
  void SetCaseInsFields(const std::string &value) { FCaseInsFields = value; }
  const std::string &Expression() const { return FExpression; }
  void SetExpression(const std::string &value) { FExpression = value; }
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions value) { FOptions = value; }
  const std::string &Source() const { return FSource; }
  void SetSource(const std::string &value) { FSource = value; }

  // From a TIndexDef: every property, the name checked as SetName checks it.
  void Assign(const TPersistent *source) override;

 private:
  friend class TIndexDefs;
  explicit TIndexDef(TIndexDefs *collection) : FCollection(collection) {}

  TIndexDefs *FCollection;
  std::string FName, FFields, FDescFields, FCaseInsFields, FExpression, FSource;
  TIndexOptions FOptions;
};

// The index definitions of a data set, held by value. Look-up errors name the data set given
// to the constructor; the data set fills its index definitions through the update hook.
class TIndexDefs : public TPersistent {
 public:
  explicit TIndexDefs(TComponent *dataSet = nullptr) : FDataSet(dataSet) {}
  ~TIndexDefs() override;
  TIndexDefs(const TIndexDefs &) = delete;
  TIndexDefs &operator=(const TIndexDefs &) = delete;

  TComponent *DataSet() const { return FDataSet; }

  int Count() const { return static_cast<int>(FItems.size()); }
  TIndexDef *Items(int index) const;  // EListError "List index out of bounds (%d)"
  TIndexDef *operator[](int index) const { return Items(index); }

  // Adds a named definition; a duplicate name raises before anything is added.
  TIndexDef *Add(const std::string &name, const std::string &fields, TIndexOptions options);
  TIndexDef *AddIndexDef();  // an unnamed definition at the end
  void Delete(int index);
  void Clear();

  int IndexOf(const std::string &name) const;  // without case; -1 when absent
  // Brings the definitions up to date (Update), then the definition of that name without
  // case, or EDatabaseError "Index '%s' not found" naming the data set.
  TIndexDef *Find(const std::string &name);
  // After Update: the first index on exactly these fields (";"-separated, without case),
  // else the first whose fields begin with them; descending and expression indexes never
  // match, and with caseInsensitive only ixCaseInsensitive ones do. nullptr when none.
  TIndexDef *GetIndexForFields(const std::string &fields, bool caseInsensitive);

  // Runs the update hook when the definitions are not up to date, then marks them up to date
  // (an exception from the hook leaves the mark as it was). Without a hook nothing happens.
  void Update();
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool value) { FUpdated = value; }
  // The data set's routine that reloads its index definitions.
  void SetUpdateHook(std::function<void()> hook) { FUpdateHook = std::move(hook); }

  // Makes this list a copy of a TIndexDefs source (the up-to-date mark stays).
  void Assign(const TPersistent *source) override;

 private:
  friend class TIndexDef;
  void CheckUniqueName(const std::string &name, const TIndexDef *except) const;

  TComponent *FDataSet;
  std::vector<std::unique_ptr<TIndexDef>> FItems;
  bool FUpdated = false;
  std::function<void()> FUpdateHook;
};

class TCheckConstraint : public TPersistent {
 public:
  TCheckConstraint() = default;
  const std::string &CustomConstraint() const { return FCustomConstraint; }
  void SetCustomConstraint(const std::string &value) { FCustomConstraint = value; }
  const std::string &ErrorMessage() const { return FErrorMessage; }
  void SetErrorMessage(const std::string &value) { FErrorMessage = value; }
  bool FromDictionary() const { return FFromDictionary; }
  void SetFromDictionary(bool value) { FFromDictionary = value; }
  const std::string &ImportedConstraint() const { return FImportedConstraint; }
  void SetImportedConstraint(const std::string &value) { FImportedConstraint = value; }

  void Assign(const TPersistent *source) override;

 private:
  std::string FCustomConstraint, FErrorMessage, FImportedConstraint;
  bool FFromDictionary = true;
};

// The record-level constraints of a data set; stored with it only when there is one.
class TCheckConstraints : public TPersistent {
 public:
  explicit TCheckConstraints(TPersistent *owner = nullptr) : FOwner(owner) {}
  ~TCheckConstraints() override;
  TCheckConstraints(const TCheckConstraints &) = delete;
  TCheckConstraints &operator=(const TCheckConstraints &) = delete;

  TPersistent *Owner() const { return FOwner; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TCheckConstraint *Items(int index) const;  // EListError "List index out of bounds (%d)"
  TCheckConstraint *Add();
  void Delete(int index);
  void Clear() { FItems.clear(); }
  void Assign(const TPersistent *source) override;

 private:
  TPersistent *FOwner;
  std::vector<std::unique_ptr<TCheckConstraint>> FItems;
};

}  // namespace Plexaro
