// TPersistent and TComponent: ownership, names, component state, mutual free notification and
// two-phase creation and destruction.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rtl/Set.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

class TObject {
 public:
  virtual ~TObject() = default;
  // Runs once the most derived constructor finished, so virtual steps of subclasses apply.
  virtual void AfterConstruction() {}
  // Runs before the destructor while the whole object is alive.
  virtual void BeforeDestruction() {}
  virtual std::string ClassName() const;  // the unqualified class name, e.g. "TKZQTable"
};

class TFiler;

class TPersistent : public TObject {
 public:
  // Copies the published state of source; raises EConvertError "Cannot assign a %s to a %s"
  // when neither side knows the other.
  virtual void Assign(const TPersistent *source);

 protected:
  virtual void AssignTo(TPersistent *dest) const;
  // The stream properties of the object beside its published ones (TFiler::DefineProperty
  // calls); none in the base.
  virtual void DefineProperties(TFiler *filer) {}

 private:
  friend class TReader;
  friend class TWriter;
};

enum TComponentStateFlag { csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
                           csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance };
using TComponentState = TSet<TComponentStateFlag>;
enum TOperation { opInsert, opRemove };

class TComponent;
using TNotifyEvent = std::function<void(TObject *sender)>;

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent *owner);
  ~TComponent() override;
  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  void BeforeDestruction() override;

  TComponent *Owner() const { return FOwner; }
  const std::string &Name() const { return FName; }
  // Raises EComponentError "A component named %s already exists" when a sibling has the name
  // (compared without case) and "Component name "%s" is not valid" for a non-identifier.
  virtual void SetName(const std::string &name);
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t tag) { FTag = tag; }
  TComponentState ComponentState() const { return FComponentState; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent *Components(int index) const;
  TComponent *FindComponent(const std::string &name) const;  // without case; nullptr if absent
  void InsertComponent(TComponent *component);  // takes ownership
  void RemoveComponent(TComponent *component);  // gives ownership back to the caller
  void DestroyComponents();

  // Mutual: each side hears opRemove when the other dies, and the link goes with either.
  void FreeNotification(TComponent *component);
  void RemoveFreeNotification(TComponent *component);

  // Component-state switches for loading and design mode (tests and the streaming stand-in).
  void SetDesigning(bool value);
  virtual void Loaded();  // clears csLoading
  void BeginLoading();    // sets csLoading and csReading

 protected:
  virtual void Notification(TComponent *component, TOperation operation);
  void SetComponentStateFlag(TComponentStateFlag flag, bool on);
  void Destroying();  // sets csDestroying and tells the owned components

 private:
  void RemoveNotification(TComponent *component);
  TComponent *FOwner = nullptr;
  std::string FName;
  intptr_t FTag = 0;
  TComponentState FComponentState;
  std::vector<TComponent *> FComponents;     // owned, oldest first
  std::vector<TComponent *> FFreeNotifies;   // peers to tell when this one dies
  bool FDestructionDone = false;
};

// Frees a component: BeforeDestruction, then delete. Safe on nullptr.
void FreeComponent(TComponent *component);
template <typename T>
void FreeAndNil(T *&component) {
  T *c = component;
  component = nullptr;
  FreeComponent(c);
}

struct TComponentDeleter {
  void operator()(TComponent *c) const { FreeComponent(c); }
};
template <typename T>
using TComponentPtr = std::unique_ptr<T, TComponentDeleter>;

// Two-phase creation: constructs T with its owner, then runs AfterConstruction. With an owner
// the owner frees it; without one the caller does (see Make).
template <typename T, typename... Args>
T *Create(TComponent *owner, Args &&...args) {
  static_assert(std::is_base_of_v<TComponent, T>);
  auto *object = new T(owner, std::forward<Args>(args)...);
  try {
    object->AfterConstruction();
  } catch (...) {
    FreeComponent(object);
    throw;
  }
  return object;
}

// Ownerless creation into a smart pointer that frees through BeforeDestruction.
template <typename T, typename... Args>
TComponentPtr<T> Make(Args &&...args) {
  return TComponentPtr<T>(Create<T>(nullptr, std::forward<Args>(args)...));
}

// Creation of non-component objects that need AfterConstruction.
template <typename T, typename... Args>
std::unique_ptr<T> CreateObject(Args &&...args) {
  auto object = std::make_unique<T>(std::forward<Args>(args)...);
  object->AfterConstruction();
  return object;
}

}  // namespace Plexaro
