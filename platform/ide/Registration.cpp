// The registration routines and the class registry. They live once in the runtime library, so
// every module that registers classes reaches the same hooks and the same registry.
#include "platform/ide/Registration.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/db/DBError.h"
#include "platform/ide/IdeConsts.h"

namespace Plexaro {

// Hooks the environment sets; RegisterComponents throws while its hook is unset.
TRegisterComponentsProc RegisterComponentsProc;
TRegisterFieldsProc RegisterFieldsProc;

std::string TPersistentClass::ClassName() const {
  // A field class answers its own Name; otherwise the type's name is demangled.
  if (FFieldClass) return FFieldClass->Name;
  if (!FType) return std::string();
  int status = 0;
  char *demangled = abi::__cxa_demangle(FType->name(), nullptr, nullptr, &status);
  // When demangling fails the raw type name is used.
  std::string name = (status == 0 && demangled) ? demangled : FType->name();
  // Frees the buffer __cxa_demangle allocated; free(nullptr) does nothing.
  std::free(demangled);
  // Only the part after the last "::" remains: "Plexaro::TButton" becomes "TButton".
  if (auto pos = name.rfind("::"); pos != std::string::npos) name.erase(0, pos + 2);
  return name;
}

void RegisterComponents(const std::string &page, const std::vector<TComponentClass> &componentClasses) {
  if (!RegisterComponentsProc) throw EComponentError(IdeConsts::SRegisterError);
  RegisterComponentsProc(page, componentClasses);
}

void RegisterFields(const std::vector<TFieldClass> &fieldClasses) {
  if (!RegisterFieldsProc) DatabaseError(IdeConsts::SInvalidFieldRegistration);
  RegisterFieldsProc(fieldClasses);
}

namespace {

// Built on first use, so a registration made while another library initializes finds it.
std::vector<TPersistentClass> &Classes() {
  static std::vector<TPersistentClass> classes;
  return classes;
}

// Linear search comparing ClassName without case, so names differing only in case match.
std::vector<TPersistentClass>::iterator FindByName(std::string_view className) {
  auto &classes = Classes();
  return std::find_if(classes.begin(), classes.end(),
                      [&](const TPersistentClass &c) { return SameText(c.ClassName(), className); });
}

}  // namespace

void RegisterClass(TPersistentClass persistentClass) {
  PLEXARO_ASSERT(persistentClass);
  const std::string name = persistentClass.ClassName();
  // The same class registered again is ignored; a different class whose name matches without case
  // throws EFilerError.
  auto found = FindByName(name);
  if (found == Classes().end()) {
    Classes().push_back(persistentClass);
  } else if (!(*found == persistentClass)) {
    throw EFilerError(Format(IdeConsts::SDuplicateClass, {name}));
  }
}

void RegisterClasses(const std::vector<TPersistentClass> &persistentClasses) {
  for (const auto &c : persistentClasses) RegisterClass(c);
}

void UnRegisterClass(TPersistentClass persistentClass) {
  auto &classes = Classes();
  // Removes every equal entry; a class not registered leaves the registry as it is.
  classes.erase(std::remove(classes.begin(), classes.end(), persistentClass), classes.end());
}

void UnRegisterClasses(const std::vector<TPersistentClass> &persistentClasses) {
  for (const auto &c : persistentClasses) UnRegisterClass(c);
}

TPersistentClass GetClass(std::string_view className) {
  auto found = FindByName(className);
  // An empty TPersistentClass when no name matches.
  return found == Classes().end() ? TPersistentClass() : *found;
}

TPersistentClass FindClass(std::string_view className) {
  TPersistentClass found = GetClass(className);
  if (!found) throw EClassNotFound(Format(IdeConsts::SClassNotFound, {std::string(className)}));
  return found;
}

// Returns a copy, so later registrations do not change a list already handed out.
std::vector<TPersistentClass> RegisteredClasses() { return Classes(); }

}  // namespace Plexaro
