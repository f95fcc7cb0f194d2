// The module's one exported function: the registry calls it after loading the file.
#include "platform/dbx/drivers/firebird/Driver.h"

PLEXARO_DRIVER_EXPORT Plexaro::Dbx::Driver *PlexaroDriverEntry(int apiVersion) {
  if (apiVersion != Plexaro::Dbx::DriverApiVersion) return nullptr;
  return new Plexaro::Dbx::FirebirdDriver();
}
