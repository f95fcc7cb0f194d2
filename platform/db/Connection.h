// TCustomConnection, the base of every connection component (its connect state machine, its
// events and its registered clients), and the screen-cursor hook the GUI layer may set.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/rtl/Classes.h"

namespace Plexaro {

using TConnectChangeEvent = std::function<void(TObject *sender, bool connecting)>;
using TLoginEvent =
    std::function<void(TObject *sender, const std::string &userName, const std::string &password)>;

// Connecting: BeforeConnect, DoConnect, the clients' connect events, AfterConnect.
// Disconnecting: BeforeDisconnect, the clients' connect events, DoDisconnect, AfterDisconnect.
// A failing DoConnect leaves the connection as it was and AfterConnect does not fire.
class TCustomConnection : public TComponent {
 public:
  explicit TCustomConnection(TComponent *owner);
  ~TCustomConnection() override;
  void BeforeDestruction() override;  // disconnects while the whole object is alive

  bool Connected() { return GetConnected(); }
  // Does nothing when the value is the current one; while read from a stream only kept for
  // Loaded.
  virtual void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool value) { FLoginPrompt = value; }
  bool StreamedConnected() const { return FStreamedConnected; }
  void Loaded() override;  // connects when Connected was set while reading

  // A client (a data set or any object) with an optional connect-change event; registering
  // it again only replaces its event. Clients that are components are dropped when they die.
  virtual void RegisterClient(TObject *client, TConnectChangeEvent event = nullptr);
  virtual void UnRegisterClient(TObject *client);
  int ClientCount() const { return static_cast<int>(FClients.size()); }
  // The registered clients that are data sets, in registration order.
  int DataSetCount() { return GetDataSetCount(); }
  TDataSet *DataSets(int index) { return GetDataSet(index); }  // EListError out of range

  TNotifyEvent AfterConnect, BeforeConnect, AfterDisconnect, BeforeDisconnect;
  TLoginEvent OnLogin;

 protected:
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  virtual bool GetConnected() { return false; }
  virtual TDataSet *GetDataSet(int index);
  virtual int GetDataSetCount();
  // Each client's event, and deConnectChange to each data set, in registration order.
  void SendConnectEvent(bool connecting);
  void Notification(TComponent *component, TOperation operation) override;

 private:
  struct TClient {
    TObject *Object;
    TConnectChangeEvent Event;
  };
  std::vector<TClient> FClients;
  bool FLoginPrompt = false;
  bool FStreamedConnected = false;
};

// The screen cursor of database work. ScreenCursorProc is null until the GUI layer sets it;
// callers check it first. Cursor values: crDefault and crSQLWait (and crHourGlass).
using TScreenCursorProc = void (*)(int cursor);
extern TScreenCursorProc ScreenCursorProc;
inline constexpr int crDefault = 0;
inline constexpr int crHourGlass = -11;
inline constexpr int crSQLWait = -17;

// The database cursor state that code may remember and put back (DBScreen.Cursor). Setting a
// value passes its cursor to ScreenCursorProc when that is set.
enum TDBScreenCursor { dcrDefault, dcrHourGlass, dcrSQLWait, dcrOther };
class TDBScreen {
 public:
  TDBScreenCursor Cursor() const { return FCursor; }
  void SetCursor(TDBScreenCursor value);

 private:
  TDBScreenCursor FCursor = dcrDefault;
};
TDBScreen &DBScreen();

}  // namespace Plexaro
