// Field definitions of a data set: the columns its cursor offers (TFieldDef) and their list
// (TFieldDefs), from which the data set creates its default fields.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/FieldTypes.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"

namespace Plexaro {

class TDataSet;
class TFieldDefs;

enum TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TSet<TFieldAttribute>;

class TFieldDef : public TPersistent {
 public:
  TFieldDefs *Collection() const { return FCollection; }
  int Index() const;

  const std::string &Name() const { return FName; }
  // Names are unique in their list without regard to case: a taken name raises
  // EDatabaseError "Duplicate name '%s' in %s" and changes nothing.
  void SetName(const std::string &value);
  const std::string &DisplayName() const { return FName; }
  TFieldType DataType() const { return FDataType; }
  // Also gives the definition the default size of the new type (20 for the character types,
  // 16 for bytes, 38 for a GUID, 4 for BCD, 8 for FMTBcd, else 0) and precision 0.
  void SetDataType(TFieldType value);
  int Size() const { return FSize; }
  void SetSize(int value) {
    FSize = value;
    Changed();
  }
  int Precision() const { return FPrecision; }
  void SetPrecision(int value) {
    FPrecision = value;
    Changed();
  }
  TFieldAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes value) {
    FAttributes = value;
    Changed();
  }
  bool Required() const { return FAttributes.Contains(faRequired); }
  void SetRequired(bool value);
  // The column number given at creation, else the place in the list plus one.
  int FieldNo() const;
  void SetFieldNo(int value) { FFieldNo = value; }
  bool InternalCalcField() const { return FInternalCalcField; }
  void SetInternalCalcField(bool value) {
    FInternalCalcField = value;
    Changed();
  }

  // The class of a field for this definition: the data set's GetFieldClass for DataType,
  // DefaultFieldClasses without a data set.
  TFieldClass FieldClass() const;
  // Creates the field (owned by owner) with this definition's size, name (or fieldName when
  // given), required and read-only marks, type and precision, in the data set of the list.
  // A type without class raises EDatabaseError "Field '%s' is of an unknown type"; a size the
  // class refuses raises "Invalid field size" and no field is left behind.
  TField *CreateField(TComponent *owner, const std::string &fieldName = std::string());

  // From a TFieldDef: name, type, size, precision, attributes, column number.
  void Assign(const TPersistent *source) override;

 private:
  friend class TFieldDefs;
  explicit TFieldDef(TFieldDefs *collection) : FCollection(collection) {}
  void Changed();

  TFieldDefs *FCollection;
  std::string FName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FPrecision = 0;
  int FFieldNo = 0;
  TFieldAttributes FAttributes;
  bool FInternalCalcField = false;
};

// The field definitions of one data set. Changing a definition marks the list not up to date;
// Update asks the data set to fill it (its InitFieldDefs hook) and marks it up to date.
class TFieldDefs : public TPersistent {
 public:
  explicit TFieldDefs(TDataSet *dataSet = nullptr) : FDataSet(dataSet) {}
  ~TFieldDefs() override;
  TFieldDefs(const TFieldDefs &) = delete;
  TFieldDefs &operator=(const TFieldDefs &) = delete;

  TDataSet *DataSet() const { return FDataSet; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TFieldDef *Items(int index) const;  // EListError "List index out of bounds (%d)"
  TFieldDef *operator[](int index) const { return Items(index); }

  // "Field name missing" for an empty name, "Duplicate field name '%s'" (naming the data set)
  // for a taken one; then a definition of that type whose size is the one given.
  TFieldDef *Add(const std::string &name, TFieldType dataType, int size = 0, bool required = false);
  TFieldDef *AddFieldDef();  // an unnamed definition at the end
  void Delete(int index);
  void Clear();

  int IndexOf(std::string_view name) const;  // without case; -1 when absent
  // EDatabaseError "Field '%s' not found", naming the data set.
  TFieldDef *Find(const std::string &name) const;

  void Update();
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool value) { FUpdated = value; }

  // Makes this list a copy of a TFieldDefs source.
  void Assign(const TPersistent *source) override;

 private:
  friend class TFieldDef;
  void Changed() {
    if (FUpdating == 0) FUpdated = false;
  }

  TDataSet *FDataSet;
  std::vector<std::unique_ptr<TFieldDef>> FItems;
  bool FUpdated = false;
  int FUpdating = 0;
};

}  // namespace Plexaro
