// The development environment's registration routines: component classes on palette pages and
// field classes, each handed to a hook the environment sets, and the class registry in which
// classes are found by name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/db/Fields.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

PLEXARO_DECLARE_EXCEPTION(EClassNotFound, EFilerError)

// A class reference as the environment holds it: for a field class its TFieldClass, for any
// other persistent class its run-time type. Either is one object per class in the process,
// exported by the library that defines the class, so two references name the same class
// exactly when they hold the same object.
class TPersistentClass {
 public:
  TPersistentClass() = default;
  TPersistentClass(TFieldClass fieldClass) : FFieldClass(fieldClass) {}
  TPersistentClass(const std::type_info &type) : FType(&type) {}
  // T::ClassRef() for a field class T, typeid(T) for any other persistent class.
  template <typename T>
  static TPersistentClass Of() {
    static_assert(std::is_base_of_v<TPersistent, T>);
    if constexpr (std::is_base_of_v<TField, T>) {
      return TPersistentClass(T::ClassRef());
    } else {
      return TPersistentClass(typeid(T));
    }
  }

  std::string ClassName() const;  // unqualified, e.g. "TKZQTable"; "" for no class
  TFieldClass FieldClass() const { return FFieldClass; }  // nullptr unless a field class
  const std::type_info *Type() const { return FType; }     // nullptr for a field class
  explicit operator bool() const { return FFieldClass || FType; }
  friend bool operator==(const TPersistentClass &, const TPersistentClass &) = default;

 private:
  TFieldClass FFieldClass = nullptr;
  const std::type_info *FType = nullptr;
};

// A component class: the run-time type of a TComponent descendant.
class TComponentClass {
 public:
  template <typename T>
  static TComponentClass Of() {
    static_assert(std::is_base_of_v<TComponent, T> && !std::is_base_of_v<TField, T>);
    return TComponentClass(typeid(T));
  }
  std::string ClassName() const { return TPersistentClass(*FType).ClassName(); }
  const std::type_info &Type() const { return *FType; }
  operator TPersistentClass() const { return TPersistentClass(*FType); }
  friend bool operator==(const TComponentClass &a, const TComponentClass &b) { return a.FType == b.FType; }

 private:
  explicit TComponentClass(const std::type_info &type) : FType(&type) {}
  const std::type_info *FType;
};

// Hooks of the environment. Unset, RegisterComponents raises EComponentError "Invalid component
// registration" and RegisterFields raises EDatabaseError "Invalid field registration".
using TRegisterComponentsProc =
    std::function<void(const std::string &page, const std::vector<TComponentClass> &componentClasses)>;
using TRegisterFieldsProc = std::function<void(const std::vector<TFieldClass> &fieldClasses)>;
extern TRegisterComponentsProc RegisterComponentsProc;
extern TRegisterFieldsProc RegisterFieldsProc;

// Puts the classes, in this order, on the palette page of that name.
void RegisterComponents(const std::string &page, const std::vector<TComponentClass> &componentClasses);
// Makes the classes, in this order, field classes the environment offers for persistent fields.
void RegisterFields(const std::vector<TFieldClass> &fieldClasses);

// The class registry, in order of registration. Registering a class again does nothing; another
// class under a registered name (compared without case) raises EFilerError "A class named %s
// already exists"; an empty reference is an assertion failure.
void RegisterClass(TPersistentClass persistentClass);
void RegisterClasses(const std::vector<TPersistentClass> &persistentClasses);
void UnRegisterClass(TPersistentClass persistentClass);  // nothing when not registered
void UnRegisterClasses(const std::vector<TPersistentClass> &persistentClasses);
// The registered class of that name (without case): GetClass answers an empty reference when
// there is none, FindClass raises EClassNotFound "Class %s not found".
TPersistentClass GetClass(std::string_view className);
TPersistentClass FindClass(std::string_view className);
std::vector<TPersistentClass> RegisteredClasses();

}  // namespace Plexaro
