/*
 * Raises EDatabaseError for database failures, putting "Name: " in front when the given component
 * has a non-empty name; the formatting variant builds the message and then goes through the same
 * routine.
 */
#include "platform/db/DBError.h"

#include "platform/rtl/Classes.h"

namespace Plexaro {

void DatabaseError(const std::string &message, const TComponent *component) {
  if (component && !component->Name().empty())
    throw EDatabaseError(Format("%s: %s", {component->Name(), message}));
  throw EDatabaseError(message);
}

void DatabaseErrorFmt(std::string_view format, std::initializer_list<TVarRec> args,
                      const TComponent *component) {
  DatabaseError(Format(format, args), component);
}

}  // namespace Plexaro
