// The connection base. Clients that are components are watched by free notification, so the
// client list never holds a destroyed object; unregistering leaves the watch, which is
// harmless and goes with either side.
#include "platform/db/Connection.h"

#include <algorithm>

#include "platform/db/DBConsts.h"

namespace Plexaro {

// Null until assigned; while it is null, TDBScreen::SetCursor only stores the value.
TScreenCursorProc ScreenCursorProc = nullptr;

TCustomConnection::TCustomConnection(TComponent *owner) : TComponent(owner) {}

TCustomConnection::~TCustomConnection() = default;

// Destroying comes first, then the disconnect. An exception from disconnecting is swallowed so
// destruction still goes on, and the client list is cleared only afterwards, so clients still get
// the disconnect event.
void TCustomConnection::BeforeDestruction() {
  Destroying();
  try {
    SetConnected(false);
  } catch (...) {
    // Destruction goes on.
  }
  FClients.clear();
  TComponent::BeforeDestruction();
}

void TCustomConnection::SetConnected(bool value) {
  // While properties are streamed in, a true value is only remembered and Loaded connects later; a
  // false value takes the normal path.
  if (ComponentState().Contains(csReading) && value) {
    FStreamedConnected = true;
    return;
  }
  // Setting the current state does nothing, so the events fire only on a change.
  if (value == GetConnected()) return;
  if (value) {
    if (BeforeConnect) BeforeConnect(this);
    // Clients hear of a connect only after DoConnect returns; if it throws, no connect event and
    // no AfterConnect follow. On disconnect they are told before DoDisconnect, while the
    // connection is still up.
    DoConnect();
    SendConnectEvent(true);
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    SendConnectEvent(false);
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

void TCustomConnection::Loaded() {
  TComponent::Loaded();
  if (FStreamedConnected) {
    // Cleared before connecting, so the flag does not stay set if SetConnected throws.
    FStreamedConnected = false;
    SetConnected(true);
  }
}

// A null client is ignored; a client that is already registered keeps its place and only has its
// event replaced, so the list never holds duplicates.
void TCustomConnection::RegisterClient(TObject *client, TConnectChangeEvent event) {
  if (!client) return;
  for (TClient &c : FClients) {
    if (c.Object == client) {
      c.Event = std::move(event);
      return;
    }
  }
  FClients.push_back({client, std::move(event)});
  // Only components can be watched; other objects must unregister themselves.
  if (auto *component = dynamic_cast<TComponent *>(client)) FreeNotification(component);
}

void TCustomConnection::UnRegisterClient(TObject *client) {
  FClients.erase(std::remove_if(FClients.begin(), FClients.end(),
                                [client](const TClient &c) { return c.Object == client; }),
                 FClients.end());
}

void TCustomConnection::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Removes a client component that is being destroyed.
  if (operation == opRemove) UnRegisterClient(component);
}

// Counts only the clients that are data sets, and GetDataSet indexes the same subset: with clients
// [A, ds1, B, ds2] the count is 2 and GetDataSet(1) returns ds2.
int TCustomConnection::GetDataSetCount() {
  int count = 0;
  for (const TClient &c : FClients)
    if (dynamic_cast<TDataSet *>(c.Object)) ++count;
  return count;
}

TDataSet *TCustomConnection::GetDataSet(int index) {
  int i = 0;
  for (const TClient &c : FClients) {
    if (auto *dataSet = dynamic_cast<TDataSet *>(c.Object)) {
      if (i == index) return dataSet;
      ++i;
    }
  }
  // Reached for a negative index or one at or past the count.
  throw EListError(Format(DBConsts::SListIndexError, {index}));
}

void TCustomConnection::SendConnectEvent(bool connecting) {
  // A client may unregister itself (or another) from its event: walk a copy, skip leavers.
  const std::vector<TClient> clients = FClients;
  for (const TClient &c : clients) {
    const bool still =
        std::any_of(FClients.begin(), FClients.end(), [&](const TClient &x) { return x.Object == c.Object; });
    if (!still) continue;
    if (c.Event) c.Event(this, connecting);
    // A data set client also gets deConnectChange, after its own event.
    if (auto *dataSet = dynamic_cast<TDataSet *>(c.Object)) dataSet->DataEvent(deConnectChange, connecting);
  }
}

void TDBScreen::SetCursor(TDBScreenCursor value) {
  FCursor = value;
  if (!ScreenCursorProc) return;
  switch (value) {
    case dcrDefault:
      ScreenCursorProc(crDefault);
      break;
    case dcrHourGlass:
      ScreenCursorProc(crHourGlass);
      break;
    case dcrSQLWait:
      ScreenCursorProc(crSQLWait);
      break;
    // dcrOther has no screen cursor; the value is only stored.
    case dcrOther:
      break;
  }
}

TDBScreen &DBScreen() {
  static TDBScreen screen;
  return screen;
}

}  // namespace Plexaro
