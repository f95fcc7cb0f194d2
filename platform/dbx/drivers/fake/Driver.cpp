// The fake driver's script: canned results, scripted faults and the command log.
#include "platform/dbx/drivers/fake/Driver.h"

#include "platform/dbx/DriverRegistry.h"

namespace Plexaro::Dbx {

FakeScript &TheFakeScript() {
  // Function-local static: one script for the whole process, built on first use.
  static FakeScript script;
  return script;
}

void RegisterFakeDriver() { DriverRegistry::Instance().RegisterDriver(std::make_shared<FakeDriver>()); }

FakeScript &FakeScript::On(std::string pattern, FakeResult result, int times) {
  // Rules are kept in the order added, and Match serves the first live one, so earlier rules win
  // over later ones.
  FRules.push_back({std::move(pattern), std::move(result), times});
  return *this;
}

FakeScript &FakeScript::FailOn(FakePoint point, int nth, std::string message) {
  FFaults.push_back({point, nth, std::move(message)});
  return *this;
}

FakeScript &FakeScript::DisconnectAfterRows(int rows, std::string message) {
  // The fault falls one Fetch past the rows allowed: DisconnectAfterRows(2, m) fails on the third
  // Fetch occurrence counted since Reset.
  return FailOn(FakePoint::Fetch, rows + 1, std::move(message));
}

FakeScript &FakeScript::LoseConnectionOn(FakePoint point, int nth, std::string message) {
  FFaults.push_back({point, nth, std::move(message), true});
  return *this;
}

// Assigning a fresh script clears rules, faults, occurrence counts, log, schema facts and every
// setting alike.
void FakeScript::Reset() { *this = FakeScript(); }

const FakeResult *FakeScript::Match(const std::string &text) {
  // Only the statement's trailing whitespace is trimmed, not the pattern's.
  const std::string key = TrimRight(text);
  for (Rule &rule : FRules) {
    // A rule whose count ran out is skipped, as is one added with times 0.
    if (rule.Times == 0) continue;
    const std::string &p = rule.Pattern;
    const bool prefix = !p.empty() && p.back() == '*';
    // For "select*" the first six characters must equal "select"; a lone "*" matches every text,
    // and a key shorter than the prefix never matches.
    const bool hit = prefix ? key.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0 : key == p;
    if (!hit) continue;
    // Negative counts are never decremented, so such rules serve forever.
    if (rule.Times > 0) --rule.Times;
    return &rule.Result;
  }
  return nullptr;
}

void FakeScript::Hit(FakePoint point, FakeSession *session) {
  // The count rises before faults are checked, so nth is 1-based, and every occurrence counts even
  // when no fault is scripted.
  const int n = ++FCounts[static_cast<int>(point)];
  for (const Fault &f : FFaults) {
    // Only the first fault listed for this point and count fires.
    if (f.Point != point || f.Nth != n) continue;
    // Without a session, as from Connect or Fetch, a connection-losing fault only raises.
    if (f.LosesConnection && session) {
      session->Open = false;
      session->Depth = 0;
    }
    throw EDriverError(f.Message);
  }
}

int FakeScript::Occurrences(FakePoint point) const { return FCounts[static_cast<int>(point)]; }

namespace {

// Values in log lines: empty shows as Unassigned, strings quoted, bytes by count such as "<3
// bytes>", everything else as its string.
std::string Shown(const Variant &v) {
  switch (v.VarType()) {
    case varEmpty: return "Unassigned";
    case varNull: return "NULL";
    case varString: return QuotedStr(v.AsString());
    case varBytes: return "<" + IntToStr(static_cast<int64_t>(v.AsBytes().size())) + " bytes>";
    default: return v.AsString();
  }
}

}  // namespace

std::vector<std::string> FakeScript::LogLines() const {
  std::vector<std::string> lines;
  for (const FakeCommand &c : Log) {
    std::string line = c.Kind;
    // An empty text leaves just the kind, as in "commit".
    if (!c.Text.empty()) line += " " + c.Text;
    if (!c.Params.empty()) {
      line += " [";
      // The brackets appear only when values were bound, as in "execute select ? [1, 'a', NULL]".
      for (size_t i = 0; i < c.Params.size(); ++i) line += (i ? ", " : "") + Shown(c.Params[i]);
      line += "]";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::unique_ptr<Connection> FakeDriver::DoConnect(const DriverParams &params) {
  FakeScript &script = TheFakeScript();
  script.Log.push_back({"connect", "", {}});
  // A scripted Connect fault raises before the parameters are recorded, so LastConnectParams keeps
  // the previous connect's.
  script.Hit(FakePoint::Connect);
  script.LastConnectParams = params;
  // Each connection gets its own session but follows the one global script.
  return std::make_unique<FakeConnection>();
}

}  // namespace Plexaro::Dbx
