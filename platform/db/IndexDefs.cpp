// Index definitions check a new name against their siblings before anything changes, so a
// refused name never leaves a half-made definition in the list.
#include "platform/db/IndexDefs.h"

#include "platform/db/DBConsts.h"
#include "platform/db/DBError.h"

namespace Plexaro {

namespace {

// Returns the raw pointer; the vector keeps ownership. An index below 0 or at or past the size
// throws EListError carrying that index.
template <typename T>
T *ItemAt(const std::vector<std::unique_ptr<T>> &items, int index) {
  if (index < 0 || index >= static_cast<int>(items.size()))
    throw EListError(Format(DBConsts::SListIndexError, {index}));
  return items[static_cast<size_t>(index)].get();
}

template <typename T>
void DeleteAt(std::vector<std::unique_ptr<T>> &items, int index) {
  // Called only for its bounds check, so a bad index throws before erase runs. Erasing destroys
  // the item the unique_ptr held.
  ItemAt(items, index);
  items.erase(items.begin() + index);
}

}  // namespace

// ---- TIndexDef

int TIndexDef::Index() const {
  // Finds the definition by identity with a linear scan. It gives -1 when the definition has no
  // list or is not in it.
  if (!FCollection) return -1;
  const auto &items = FCollection->FItems;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TIndexDef::SetName(const std::string &value) {
  // The check runs before FName changes, so a refused name leaves the definition as it was.
  // Passing this as the exception lets a definition be renamed to its own name in another case.
  if (FCollection) FCollection->CheckUniqueName(value, this);
  FName = value;
}

void TIndexDef::Assign(const TPersistent *source) {
  if (auto *def = dynamic_cast<const TIndexDef *>(source)) {
    if (def == this) return;
    // The name is copied first so that a duplicate throws before any other property has been
    // overwritten.
    SetName(def->FName);
    FFields = def->FFields;
    FDescFields = def->FDescFields;
    FCaseInsFields = def->FCaseInsFields;
    FExpression = def->FExpression;
    FSource = def->FSource;
    FOptions = def->FOptions;
    return;
  }
  TPersistent::Assign(source);
}

// ---- TIndexDefs

TIndexDefs::~TIndexDefs() = default;

void TIndexDefs::CheckUniqueName(const std::string &name, const TIndexDef *except) const {
  // An empty name never collides, so any number of unnamed definitions may coexist.
  if (name.empty()) return;
  for (const auto &d : FItems)
    if (d.get() != except && SameText(d->FName, name))
      DatabaseError(Format(DBConsts::SDuplicateName, {name, ClassName()}));
}

TIndexDef *TIndexDefs::Items(int index) const { return ItemAt(FItems, index); }

TIndexDef *TIndexDefs::Add(const std::string &name, const std::string &fields,
                           TIndexOptions options) {
  // The check comes before AddIndexDef, so a duplicate name throws while the list is still
  // unchanged.
  CheckUniqueName(name, nullptr);
  TIndexDef *def = AddIndexDef();
  def->FName = name;
  def->FFields = fields;
  def->FOptions = options;
  return def;
}

TIndexDef *TIndexDefs::AddIndexDef() {
  // make_unique cannot be used here: the TIndexDef constructor is private and only this class is
  // its friend.
  FItems.push_back(std::unique_ptr<TIndexDef>(new TIndexDef(this)));
  return FItems.back().get();
}

void TIndexDefs::Delete(int index) { DeleteAt(FItems, index); }

void TIndexDefs::Clear() { FItems.clear(); }

int TIndexDefs::IndexOf(const std::string &name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->FName, name)) return static_cast<int>(i);
  return -1;
}

TIndexDef *TIndexDefs::Find(const std::string &name) {
  // Update runs first so the data set's hook can reload the definitions before the name is looked
  // up.
  Update();
  int i = IndexOf(name);
  if (i < 0) DatabaseError(Format(DBConsts::SIndexNotFound, {name}), FDataSet);
  return FItems[static_cast<size_t>(i)].get();
}

TIndexDef *TIndexDefs::GetIndexForFields(const std::string &fields, bool caseInsensitive) {
  Update();
  const TIndexOptions excluded{ixDescending, ixExpression};
  auto candidate = [&](const TIndexDef &d) {
    return (d.FOptions * excluded).Empty() &&
           (!caseInsensitive || d.FOptions.Contains(ixCaseInsensitive));
  };
  // Exact matches are searched in a full pass of their own. With "A;B" listed before "A", asking
  // for "A" returns "A", not the earlier prefix match.
  for (const auto &d : FItems)
    if (candidate(*d) && SameText(d->FFields, fields)) return d.get();
  // A prefix must end where a field name ends: "A" matches "A;B", not "AB".
  const size_t len = fields.size();
  for (const auto &d : FItems) {
    const std::string &f = d->FFields;
    if (candidate(*d) && f.size() > len && f[len] == ';' &&
        SameText(std::string_view(f).substr(0, len), fields))
      return d.get();
  }
  return nullptr;
}

void TIndexDefs::Update() {
  // The hook runs at most once until SetUpdated(false) clears the mark. FUpdated is set only after
  // the hook returns.
  if (FUpdated || !FUpdateHook) return;
  FUpdateHook();
  FUpdated = true;
}

void TIndexDefs::Assign(const TPersistent *source) {
  if (auto *defs = dynamic_cast<const TIndexDefs *>(source)) {
    if (defs == this) return;
    // The self check above keeps Clear from emptying the list that is about to be copied from.
    Clear();
    // Each copy is first added unnamed, then Assign names it through SetName against the copies
    // made so far.
    for (const auto &d : defs->FItems) AddIndexDef()->Assign(d.get());
    return;
  }
  TPersistent::Assign(source);
}

// ---- TCheckConstraint(s)

void TCheckConstraint::Assign(const TPersistent *source) {
  if (auto *c = dynamic_cast<const TCheckConstraint *>(source)) {
    FCustomConstraint = c->FCustomConstraint;
    FErrorMessage = c->FErrorMessage;
    FFromDictionary = c->FFromDictionary;
    FImportedConstraint = c->FImportedConstraint;
    return;
  }
  TPersistent::Assign(source);
}

TCheckConstraints::~TCheckConstraints() = default;

TCheckConstraint *TCheckConstraints::Items(int index) const { return ItemAt(FItems, index); }

TCheckConstraint *TCheckConstraints::Add() {
  FItems.push_back(std::make_unique<TCheckConstraint>());
  return FItems.back().get();
}

void TCheckConstraints::Delete(int index) { DeleteAt(FItems, index); }

void TCheckConstraints::Assign(const TPersistent *source) {
  if (auto *list = dynamic_cast<const TCheckConstraints *>(source)) {
    if (list == this) return;
    // Clear runs only after the self check, for the same reason as in TIndexDefs::Assign; each
    // constraint is then copied into a fresh item.
    Clear();
    for (const auto &c : list->FItems) Add()->Assign(c.get());
    return;
  }
  TPersistent::Assign(source);
}

}  // namespace Plexaro
