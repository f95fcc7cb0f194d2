// TParam and TParams: the named, typed values a statement or stored procedure takes, and their
// collection with look-up by name and parsing of :name parameters out of statement text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/FieldTypes.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

namespace Plexaro {

class TField;
class TParams;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam : public TPersistent {
 public:
  // A parameter outside any collection; TParams::Add and CreateParam make collected ones.
  explicit TParam(TParamType paramType = ptUnknown) : FParamType(paramType) {}

  TParams *Collection() const { return FCollection; }
  int Index() const;  // place in the collection, -1 outside one

  const std::string &Name() const { return FName; }
  void SetName(const std::string &value) { FName = value; }
  // Changing the type keeps the value as it is; drivers convert by DataType when they bind.
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType value) { FDataType = value; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType value) { FParamType = value; }
  int Size() const { return FSize; }
  void SetSize(int value) { FSize = value; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int value) { FPrecision = value; }
  int NumericScale() const { return FNumericScale; }
  void SetNumericScale(int value) { FNumericScale = value; }
  bool Bound() const { return FBound; }
  void SetBound(bool value) { FBound = value; }

  // Setting a value binds the parameter; a parameter of type ftUnknown takes the value's type.
  const Variant &Value() const { return FData; }
  void SetValue(const Variant &value);
  const Variant &AsVariant() const { return FData; }
  void SetAsVariant(const Variant &value) { SetValue(value); }
  bool IsNull() const { return FData.IsEmptyOrNull(); }  // Null or never given a value
  void Clear() { FData = Variant::Null(); }               // Null; type and binding stay

  // The typed accessors read a Null parameter as "", 0, False or a zero value. Each writer
  // also sets DataType (AsString keeps the other character types: fixed, wide, memo).
  std::string AsString() const;
  void SetAsString(const std::string &value);
  int32_t AsInteger() const;
  void SetAsInteger(int32_t value);
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  TBcd AsBCD() const;
  void SetAsBCD(const TBcd &value);  // ftFMTBcd: the exact decimal type
  TSQLTimeStamp AsSQLTimeStamp() const;
  void SetAsSQLTimeStamp(const TSQLTimeStamp &value);

  // From a TParam: every property; ParamType only while this one's is ptUnknown.
  void Assign(const TPersistent *source) override;
  // AssignFieldValue with the field's current value (a Null value gives a Null parameter of
  // the field's type); takes the field's name only when this parameter has none.
  void AssignField(const TField *field);
  // Type and size of the field (a fixed-length string field gives ftFixedChar, a BCD field
  // also its precision and scale) with the value given; Null or Unassigned give Null. Binds.
  void AssignFieldValue(const TField *field, const Variant &value);

  // Same name (exact), type, direction, binding, size, precision, scale and value.
  bool IsEqual(const TParam &other) const;

 private:
  friend class TParams;
  void AssignParam(const TParam &source, bool withName);

  TParams *FCollection = nullptr;
  std::string FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  int FSize = 0;
  int FPrecision = 0;
  int FNumericScale = 0;
  bool FBound = false;
  Variant FData;
};

// The parameters of one statement. A data set holds its TParams by value and names itself
// as the owner, so look-up errors name it.
class TParams : public TPersistent {
 public:
  explicit TParams(TPersistent *owner = nullptr) : FOwner(owner) {}
  ~TParams() override;
  TParams(const TParams &) = delete;
  TParams &operator=(const TParams &) = delete;

  TPersistent *Owner() const { return FOwner; }

  int Count() const { return static_cast<int>(FItems.size()); }
  // EListError "List index out of bounds (%d)" outside 0..Count-1.
  TParam *Items(int index) const;
  TParam *operator[](int index) const { return Items(index); }

  TParam *Add();  // a new unnamed ptUnknown parameter at the end
  TParam *CreateParam(TFieldType fieldType, const std::string &name, TParamType paramType);
  // Takes a parameter that belongs to no collection (one made alone or from RemoveParam).
  void AddParam(std::unique_ptr<TParam> param);
  // Takes the parameter out and hands it to the caller (destroyed when the result is dropped).
  std::unique_ptr<TParam> RemoveParam(TParam *param);
  void Clear();

  // Names compare without case; the first parameter of the name wins.
  TParam *FindParam(const std::string &name) const;
  // Raises EDatabaseError "Parameter '%s' not found", naming the owner when it is a component.
  TParam *ParamByName(const std::string &name) const;
  // One value by name, or for "A;B" an array of the values in that order.
  Variant ParamValues(const std::string &names) const;
  void SetParamValues(const std::string &names, const Variant &value);

  // Makes this list a copy of a TParams source.
  void Assign(const TPersistent *source) override;
  // For each parameter of source, the parameter of the same name here (if any) takes its
  // type, size, value and binding; names, order and count here stay.
  void AssignValues(const TParams &source);
  bool IsEqual(const TParams &other) const;  // same count and each pair IsEqual

  // Reads the :name parameters of sql; with doCreate the list is cleared and gets one
  // ptUnknown parameter (bound as input) per distinct name, compared without case, first
  // spelling kept, in text order.
  // Returns the text with "?" in their places; occurrenceNames receives one name per "?".
  // The text is read in the server's dialect (its comments and literals).
  std::string ParseSQL(const std::string &sql, bool doCreate,
                       std::vector<std::string> *occurrenceNames = nullptr, const TSqlDialect &dialect = {});

 private:
  friend class TParam;
  TPersistent *FOwner = nullptr;
  std::vector<std::unique_ptr<TParam>> FItems;
};

}  // namespace Plexaro
