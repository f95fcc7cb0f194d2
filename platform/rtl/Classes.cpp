// Component ownership and notification. Owned components die newest first while their owner
// is still whole (from the owner's BeforeDestruction), so notifications reach live objects.
#include "platform/rtl/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace Plexaro {

// Uses the dynamic type's name, demangled through the C++ ABI when that succeeds and left mangled
// otherwise. Everything up to the last "::" is cut off. free accepts the null pointer a failed
// demangle leaves.
std::string TObject::ClassName() const {
  const char *mangled = typeid(*this).name();
  int status = 0;
  char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : mangled;
  std::free(demangled);
  if (auto pos = name.rfind("::"); pos != std::string::npos) name.erase(0, pos + 2);
  return name;
}

void TPersistent::Assign(const TPersistent *source) {
  if (source) {
    // The source's class decides whether the copy can be made, through its AssignTo override.
    source->AssignTo(this);
    return;
  }
  throw EConvertError(Format("Cannot assign a %s to a %s", {std::string("nil"), ClassName()}));
}

void TPersistent::AssignTo(TPersistent *dest) const {
  // The base knows no destination, so every pair that no override handles ends here.
  throw EConvertError(Format("Cannot assign a %s to a %s", {ClassName(), dest->ClassName()}));
}

TComponent::TComponent(TComponent *owner) {
  // The component has no name yet, so the insert can't collide. The owner's Notification sees it
  // with opInsert before the derived constructor has run.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Normally BeforeDestruction has run; a plain delete still leaves no dangling link.
  if (!FDestructionDone) {
    try {
      // The qualified call runs only the base steps, since derived parts are already gone.
      // Exceptions are swallowed because a destructor must not throw.
      TComponent::BeforeDestruction();
    } catch (...) {
    }
  }
}

void TComponent::BeforeDestruction() {
  // FreeComponent calls this and the destructor would again, so the flag makes it run once. Steps:
  // mark the tree destroying, tell the peers, free the owned components, then leave the owner.
  if (FDestructionDone) return;
  FDestructionDone = true;
  Destroying();
  // Tell every peer, then unlink: a peer may drop its own link from within Notification.
  while (!FFreeNotifies.empty()) {
    TComponent *peer = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Drops the peer's link back first, so the peer can't later notify this dying object. Popping
    // before the call keeps the loop finite even when Notification edits either list.
    peer->RemoveNotification(this);
    peer->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent *c : FComponents) c->Destroying();
}

TComponent *TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return FComponents[index];
}

TComponent *TComponent::FindComponent(const std::string &name) const {
  // Unnamed components never match, so any number of them can share an owner.
  if (name.empty()) return nullptr;
  for (TComponent *c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

static bool IsValidIdent(const std::string &s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  // ASCII letters and '_' first, digits after: "_a1" passes, "1a" fails.
  if (!alpha(s[0])) return false;
  for (char c : s)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

void TComponent::SetName(const std::string &name) {
  if (name == FName) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError(Format("Component name \"%s\" is not valid", {name}));
  if (FOwner && !name.empty()) {
    TComponent *other = FOwner->FindComponent(name);
    // A change of case only, such as "Btn" to "BTN", finds this component itself and is allowed.
    if (other && other != this)
      throw EComponentError(Format("A component named %s already exists", {name}));
  }
  FName = name;
}

void TComponent::InsertComponent(TComponent *component) {
  // Leaving the old owner first notifies it with opRemove. Only then is the name checked against
  // this owner's list.
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  if (!component->FName.empty() && FindComponent(component->FName))
    throw EComponentError(Format("A component named %s already exists", {component->FName}));
  FComponents.push_back(component);
  component->FOwner = this;
  if (FComponentState.Contains(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent *component) {
  auto it = std::find(FComponents.begin(), FComponents.end(), component);
  if (it == FComponents.end()) return;
  // Runs while the component is still listed. The search is repeated because a Notification
  // handler may have changed FComponents.
  Notification(component, opRemove);
  it = std::find(FComponents.begin(), FComponents.end(), component);
  if (it != FComponents.end()) FComponents.erase(it);
  component->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    // Newest first. The child is unlisted and its FOwner cleared before freeing, so its
    // BeforeDestruction doesn't call RemoveComponent on this owner.
    TComponent *c = FComponents.back();
    FComponents.pop_back();
    c->FOwner = nullptr;
    FreeComponent(c);
  }
}

void TComponent::FreeNotification(TComponent *component) {
  // The link is two-sided and held once per side. Null and self are ignored.
  if (!component || component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
    FFreeNotifies.push_back(component);
  if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
      component->FFreeNotifies.end())
    component->FFreeNotifies.push_back(this);
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent *component) {
  if (!component) return;
  RemoveNotification(component);
  component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent *component) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), component),
                      FFreeNotifies.end());
}

void TComponent::Notification(TComponent *component, TOperation operation) {
  // On opRemove the base drops both sides of any free-notification link to the departing
  // component.
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Owned components hear of their siblings' arrival and departure, newest first.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    // A child's handler may free siblings, so each index is checked against the current count.
    if (i >= ComponentCount()) continue;
    TComponent *c = FComponents[i];
    if (c != component) c->Notification(component, operation);
  }
}

void TComponent::SetComponentStateFlag(TComponentStateFlag flag, bool on) {
  if (on)
    FComponentState.Include(flag);
  else
    FComponentState.Exclude(flag);
}

void TComponent::SetDesigning(bool value) {
  SetComponentStateFlag(csDesigning, value);
  for (TComponent *c : FComponents) c->SetDesigning(value);
}

void TComponent::BeginLoading() {
  FComponentState.Include(csLoading);
  FComponentState.Include(csReading);
}

void TComponent::Loaded() {
  FComponentState.Exclude(csLoading);
  FComponentState.Exclude(csReading);
}

void FreeComponent(TComponent *component) {
  if (!component) return;
  // BeforeDestruction sets its flag first, so even after an exception the destructor won't run it
  // again.
  try {
    component->BeforeDestruction();
  } catch (...) {
    // Destructors never throw; the object still goes.
  }
  delete component;
}

}  // namespace Plexaro
