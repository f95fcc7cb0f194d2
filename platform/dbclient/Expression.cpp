// A recursive-descent parser into a small tree, evaluated with SQL's three-valued logic: a
// comparison with Null is Null, and only a True condition lets a record through.
#include "platform/dbclient/Expression.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/db/DBError.h"
#include "platform/dbclient/DBClientConsts.h"
#include "platform/rtl/UnicodeText.h"

namespace Plexaro {

namespace {

// Three-way comparison built only on operator<, giving -1, 0 or 1; it serves plain values, byte
// vectors and the tuples of timestamp fields alike.
template <typename T>
int Cmp(const T &a, const T &b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Clamps a library comparison result to -1, 0 or 1, so callers can negate it or compare it with a
// fixed value.
int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// Booleans count as integral, so Arithmetic takes them through the Int64 path.
bool IsIntegral(TVarType t) { return t == varInteger || t == varInt64 || t == varBoolean; }
bool IsDateKind(TVarType t) { return t == varDate || t == varSQLTimeStamp; }

// A string read as a date, a date and time or a time of day.
bool TextToDateTime(const std::string &text, TDateTime &value) {
  // Tries a full date or date-and-time text first; it is accepted only when its fields also form a
  // valid timestamp.
  TSQLTimeStamp ts;
  if (TryStrToSQLTimeStamp(Trim(text), ts) && IsSQLTimeStampValid(ts)) {
    value = SQLTimeStampToDateTime(ts);
    return true;
  }
  // Falls back to a time of day of hours and minutes, with optional seconds: "12:30" reads two
  // numbers and gives 12:30:00. A character after the seconds lands in extra and rejects the text,
  // as in "12:30:15z".
  int h = 0, n = 0, s = 0;
  char extra = 0;
  if (std::sscanf(Trim(text).c_str(), "%d:%d:%d%c", &h, &n, &s, &extra) >= 2 && extra == 0)
    return TryEncodeTime(h, n, s, 0, value);
  return false;
}

// Decodes UTF-8 by its lead byte: two, three or four bytes, keeping the lead's low bits (0x7F >>
// len, e.g. 0x1F for two bytes). C3 A9 gives (0x03 << 6) | 0x29 = U+00E9. A stray byte, or a
// sequence cut off by the end, becomes one code point of that byte's value.
std::u32string Utf32(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    char32_t cp = len == 1 ? c : (c & (0x7F >> len));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

// LIKE by code points: % any run, _ one character.
bool LikeMatch(const std::u32string &text, const std::u32string &pattern) {
  // Greedy match with backtracking to the last '%': starP is that '%', starT the text position it
  // began to cover, and each mismatch makes it absorb one more character. "abc" LIKE "a%c": 'b'
  // fails against 'c', the '%' takes 'b', then 'c' matches. There is no escape, so a literal '%'
  // or '_' cannot be matched.
  size_t t = 0, p = 0, starP = std::u32string::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == U'_' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'%') {
      starP = p++;
      starT = t;
    } else if (starP != std::u32string::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'%') ++p;
  // Trailing '%' match the empty rest, so an empty text matches only a pattern made of '%' alone.
  return p == pattern.size();
}

Variant Bool(bool b) { return Variant(b); }

const char STooDeep[] = "the expression is nested too deeply";
const char SExprBadLiteral[] = "'%s' is not a valid value for field '%s'";

// A text as an error message quotes it: a long generated filter is cut.
std::string Shortened(const std::string &text) {
  // The limit is in bytes; stepping back while the first dropped byte is a UTF-8 continuation byte
  // keeps the cut from splitting a character.
  constexpr size_t limit = 120;
  if (text.size() <= limit) return text;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

// A Boolean orders False before True. Against a number the number counts as True when it is not
// zero (True is -1 as a number, so comparing through the numeric value would put it first);
// against a text that reads as True or False, that value; against any other text, the texts.
int CompareWithBoolean(const Variant &a, const Variant &b, bool caseInsensitive) {
  // Gives the truth value of a Boolean, of a number (non-zero is True) or of a text reading TRUE
  // or FALSE without case; any other value has none.
  auto truth = [](const Variant &v, bool &out) {
    switch (v.VarType()) {
      case varBoolean:
        out = v.AsBoolean();
        return true;
      case varString: {
        const std::string text = UpperCase(Trim(v.AsString()));
        if (text != "TRUE" && text != "FALSE") return false;
        out = text == "TRUE";
        return true;
      }
      default:
        if (!v.IsNumeric()) return false;
        out = v.AsDouble() != 0;
        return true;
    }
  };
  bool x = false, y = false;
  // With truth values on both sides they compare as bools: True against 5 gives 0, False against
  // "true" gives -1.
  if (truth(a, x) && truth(b, y)) return Cmp(x, y);
  return caseInsensitive ? Sign(AnsiCompareText(a.AsString(), b.AsString()))
                         : Sign(CompareStr(a.AsString(), b.AsString()));
}

}  // namespace

// Null and Unassigned sort before every value and equal each other. Then, in order: Booleans, two
// texts, a text against a date or number, BCD, two integral values, two timestamps, two byte
// arrays, other numbers and dates as doubles, and texts last. Compare, IN, MIN and MAX all order
// values through it.
int CompareFieldValues(const Variant &a, const Variant &b, bool caseInsensitive) {
  const bool nullA = a.IsEmptyOrNull(), nullB = b.IsEmptyOrNull();
  if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
  const TVarType ta = a.VarType(), tb = b.VarType();
  if (ta == varBoolean || tb == varBoolean) return CompareWithBoolean(a, b, caseInsensitive);
  if (ta == varString && tb == varString)
    return caseInsensitive ? AnsiCompareText(a.AsString(), b.AsString()) : Sign(CompareStr(a.AsString(), b.AsString()));
  // FMTBcd is left out here so the BCD branch below handles it. "10" against Int 10 reads as 10
  // and gives 0; as texts, "10" against 9 would sort first.
  if (ta == varString && (IsDateKind(tb) || b.IsNumeric()) && !(tb == varFMTBcd)) {
    // A literal against a typed value: the text takes the value's kind when it reads so.
    TDateTime dt;
    double d;
    if (IsDateKind(tb) && TextToDateTime(a.AsString(), dt)) return Cmp(dt.Value(), b.AsDouble());
    if (b.IsNumeric() && TryStrToFloat(Trim(a.AsString()), d)) return Cmp(d, b.AsDouble());
    return Sign(CompareStr(a.AsString(), b.AsString()));
  }
  // The mirrored case reuses the branch above and negates its result.
  if (tb == varString && (IsDateKind(ta) || a.IsNumeric()) && !(ta == varFMTBcd))
    return -CompareFieldValues(b, a, caseInsensitive);
  // A double on either side makes both doubles; otherwise both become TBcd, and a text that does
  // not read as a BCD is compared as text.
  if (ta == varFMTBcd || tb == varFMTBcd) {
    if (ta == varDouble || tb == varDouble) return Cmp(a.AsDouble(), b.AsDouble());
    TBcd x, y;
    if (ta == varString && !TBcd::TryFromString(Trim(a.AsString()), x)) return Sign(CompareStr(a.AsString(), b.AsString()));
    if (tb == varString && !TBcd::TryFromString(Trim(b.AsString()), y)) return Sign(CompareStr(a.AsString(), b.AsString()));
    if (ta != varString) x = a.AsBcd();
    if (tb != varString) y = b.AsBcd();
    return Sign(CompareBcd(x, y));
  }
  // Integral pairs compare as Int64, which stays exact past the 2^53 where doubles lose integers.
  if (IsIntegral(ta) && IsIntegral(tb)) return Cmp(a.AsInt64(), b.AsInt64());
  // Timestamps compare field by field, down to Fractions, rather than through a double.
  if (ta == varSQLTimeStamp && tb == varSQLTimeStamp) {
    const TSQLTimeStamp x = a.AsSQLTimeStamp(), y = b.AsSQLTimeStamp();
    return Cmp(std::tie(x.Year, x.Month, x.Day, x.Hour, x.Minute, x.Second, x.Fractions),
               std::tie(y.Year, y.Month, y.Day, y.Hour, y.Minute, y.Second, y.Fractions));
  }
  if (ta == varBytes && tb == varBytes) return Cmp(a.AsBytes(), b.AsBytes());
  if (a.IsNumeric() || IsDateKind(ta) || ta == varBoolean) return Cmp(a.AsDouble(), b.AsDouble());
  return Sign(CompareStr(a.AsString(), b.AsString()));
}

// ---- The tree

enum TExprOp {
  // The aggregates from opSum on are evaluated by AggregateOver, through Eval's default branch.
  opLiteral, opField, opNot, opNegate, opAnd, opOr, opEq, opNe, opLt, opGt, opLe, opGe,
  opIsNull, opLike, opIn, opAdd, opSub, opMul, opDiv, opSum, opMin, opMax, opCount, opAvg,
};

// A node owns its operands in Args: one for NOT, negation and IS NULL; two for comparisons, LIKE
// and arithmetic; any number for AND and OR; for IN the tested value followed by the list; none or
// one for an aggregate.
class TExprNode {
 public:
  TExprOp Op = opLiteral;
  Variant Value;            // opLiteral
  // Set by the parser; it takes effect only when the literal is the right operand of = or <> and
  // foNoPartialCompare is off.
  bool Partial = false;     // opLiteral: a string ending in '*'
  int Column = -1;          // opField
  // Filled in by TParser::Sized.
  int Height = 0;           // of the tree below
  bool Negated = false;     // IS NOT NULL, NOT LIKE, NOT IN
  std::vector<std::unique_ptr<TExprNode>> Args;  // COUNT(*) has none

  // Read turns a record's values and a column index into a value. Records is set only for
  // aggregate evaluation and cleared for each record inside it.
  struct TContext {
    const std::vector<Variant> *Values;
    TFilterOptions Options;
    const TExprValueReader *Read;
    const std::vector<const std::vector<Variant> *> *Records;  // aggregates
  };

  Variant Eval(const TContext &cx) const;

 private:
  Variant Compare(const TContext &cx) const;
  Variant Arithmetic(const TContext &cx) const;
  Variant AggregateOver(const TContext &cx) const;
};

// A partial literal is a prefix test made before the right side is evaluated: Name = 'Sm*' is True
// for "Smith", and <> gives the opposite. A Null field gives Null.
Variant TExprNode::Compare(const TContext &cx) const {
  const Variant a = Args[0]->Eval(cx);
  const bool ci = cx.Options.Contains(foCaseInsensitive);
  const TExprNode &right = *Args[1];
  if ((Op == opEq || Op == opNe) && right.Op == opLiteral && right.Partial &&
      !cx.Options.Contains(foNoPartialCompare)) {
    if (a.IsEmptyOrNull()) return Variant::Null();
    std::string text = a.AsString(), prefix = right.Value.AsString();
    // Drops the '*'; Partial is only set on a non-empty text that ends in one.
    prefix.pop_back();
    if (ci) {
      text = FoldCase(text);
      prefix = FoldCase(prefix);
    }
    const bool starts = text.compare(0, prefix.size(), prefix) == 0;
    return Bool(Op == opEq ? starts : !starts);
  }
  const Variant b = right.Eval(cx);
  // Any Null operand gives Null, so "X = NULL" is never True; only IS NULL finds Nulls.
  if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) return Variant::Null();
  const int c = CompareFieldValues(a, b, ci);
  switch (Op) {
    case opEq: return Bool(c == 0);
    case opNe: return Bool(c != 0);
    case opLt: return Bool(c < 0);
    case opGt: return Bool(c > 0);
    case opLe: return Bool(c <= 0);
    default: return Bool(c >= 0);
  }
}

// Order of cases: + on two texts concatenates; + and - on BCD and integral values stay BCD;
// integral +, - and * use Int64 unless the result overflows; all else, division included, is done
// in doubles.
Variant TExprNode::Arithmetic(const TContext &cx) const {
  const Variant a = Args[0]->Eval(cx), b = Args[1]->Eval(cx);
  if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) return Variant::Null();
  const TVarType ta = a.VarType(), tb = b.VarType();
  if (Op == opAdd && ta == varString && tb == varString) return Variant(a.AsString() + b.AsString());
  // A double on either side, or BCD multiplication and division, goes through doubles instead.
  if ((ta == varFMTBcd || tb == varFMTBcd) && ta != varDouble && tb != varDouble && (Op == opAdd || Op == opSub) &&
      (ta == varFMTBcd || IsIntegral(ta)) && (tb == varFMTBcd || IsIntegral(tb)))
    return Variant(Op == opAdd ? a.AsBcd() + b.AsBcd() : a.AsBcd() - b.AsBcd());
  if (IsIntegral(ta) && IsIntegral(tb) && Op != opDiv) {
    const int64_t x = a.AsInt64(), y = b.AsInt64();
    int64_t r = 0;
    const bool overflow = Op == opAdd   ? __builtin_add_overflow(x, y, &r)
                          : Op == opSub ? __builtin_sub_overflow(x, y, &r)
                                        : __builtin_mul_overflow(x, y, &r);
    // On overflow the operation is redone in doubles: 9223372036854775807 + 1 gives about
    // 9.223372036854776e18.
    if (!overflow) return Variant(static_cast<long long>(r));
  }
  const double x = a.AsDouble(), y = b.AsDouble();
  switch (Op) {
    case opAdd: return Variant(x + y);
    case opSub: return Variant(x - y);
    case opMul: return Variant(x * y);
    // Division by zero yields Null, not an infinity.
    default: return y == 0 ? Variant::Null() : Variant(x / y);
  }
}

Variant TExprNode::AggregateOver(const TContext &cx) const {
  // Without records, as when a filter is matched, every aggregate is Null.
  if (!cx.Records) return Variant::Null();
  int64_t count = 0;
  Variant best = Variant::Null();
  int64_t intSum = 0;
  double sum = 0;
  TBcd bcdSum;
  // ints holds while every summed value is integral, bcds while each is integral or BCD; together
  // with intOverflow they choose SUM's result type.
  bool ints = true, bcds = true, intOverflow = false;
  for (const std::vector<Variant> *values : *cx.Records) {
    if (Args.empty()) {  // COUNT(*)
      ++count;
      continue;
    }
    // Each record gets its own context with Records cleared, so the operand's fields read from
    // that record.
    TContext row = cx;
    row.Values = values;
    row.Records = nullptr;
    const Variant v = Args[0]->Eval(row);
    // Null values are skipped and not counted; only COUNT(*) counts every record.
    if (v.IsEmptyOrNull()) continue;
    ++count;
    if (Op == opMin || Op == opMax) {
      // Ties keep the value seen first; the ordering is case-sensitive.
      const int c = best.IsEmptyOrNull() ? 0 : CompareFieldValues(v, best, false);
      if (best.IsEmptyOrNull() || (Op == opMin ? c < 0 : c > 0)) best = v;
      continue;
    }
    if (Op == opCount) continue;
    const TVarType t = v.VarType();
    // A text that reads as a number adds to the double sum; any other non-numeric value raises.
    if (!v.IsNumeric() && t != varBoolean) {
      double d;
      if (t != varString || !TryStrToFloat(Trim(v.AsString()), d))
        DatabaseErrorFmt(DBClientConsts::SExprNotNumeric, {v.AsString()});
      sum += d;
      ints = bcds = false;
      continue;
    }
    sum += v.AsDouble();
    if (IsIntegral(t)) {
      // After an Int64 overflow the integer sum stops, but the BCD sum still takes integral
      // values.
      if (!intOverflow && __builtin_add_overflow(intSum, v.AsInt64(), &intSum)) intOverflow = true;
      if (bcds) bcdSum = bcdSum + v.AsBcd();
    } else if (t == varFMTBcd) {
      ints = false;
      if (bcds) bcdSum = bcdSum + v.AsBcd();
    } else {
      ints = bcds = false;
    }
  }
  switch (Op) {
    case opCount: return Variant(static_cast<long long>(count));
    case opMin: case opMax: return best;
    case opSum:
      if (count == 0) return Variant::Null();
      // Int64 when every value was integral and fit; BCD when each was integral or BCD (1 + BCD
      // 2.50 gives BCD 3.50); otherwise the double (1 + 2.5 gives 3.5).
      if (ints && !intOverflow) return Variant(static_cast<long long>(intSum));
      if (bcds) return Variant(bcdSum);
      return Variant(sum);
    default:
      // AVG divides the double sum by the count of non-Null values, so Nulls do not pull the
      // average down.
      return count == 0 ? Variant::Null() : Variant(sum / static_cast<double>(count));
  }
}

Variant TExprNode::Eval(const TContext &cx) const {
  switch (Op) {
    case opLiteral: return Value;
    case opField: {
      Variant v = (*cx.Read)(*cx.Values, Column);
      // An unassigned field value reads as Null.
      return v.IsEmpty() ? Variant::Null() : v;
    }
    case opNot: {
      const Variant v = Args[0]->Eval(cx);
      return v.IsEmptyOrNull() ? Variant::Null() : Bool(!v.AsBoolean());
    }
    case opNegate: {
      const Variant v = Args[0]->Eval(cx);
      if (v.IsEmptyOrNull()) return Variant::Null();
      // INT64_MIN is left out because its negation overflows Int64; it goes through the double
      // path.
      if (IsIntegral(v.VarType()) && v.AsInt64() != INT64_MIN) return Variant(static_cast<long long>(-v.AsInt64()));
      // BCD is negated as zero minus the value.
      if (v.VarType() == varFMTBcd) return Variant(TBcd() - v.AsBcd());
      return Variant(-v.AsDouble());
    }
    case opAnd: case opOr: {
      // A chain of one operator is one node, so a long generated list of terms stays flat.
      const bool decisive = Op == opOr;  // OR ends at True, AND at False
      bool sawNull = false;
      for (const auto &arg : Args) {
        const Variant v = arg->Eval(cx);
        if (v.IsEmptyOrNull())
          sawNull = true;
        else if (v.AsBoolean() == decisive)
          return Bool(decisive);
      }
      return sawNull ? Variant::Null() : Bool(!decisive);
    }
    case opEq: case opNe: case opLt: case opGt: case opLe: case opGe:
      return Compare(cx);
    case opIsNull: {
      const bool isNull = Args[0]->Eval(cx).IsEmptyOrNull();
      // IS NULL itself is never Null.
      return Bool(isNull != Negated);
    }
    case opLike: {
      const Variant a = Args[0]->Eval(cx), b = Args[1]->Eval(cx);
      if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) return Variant::Null();
      const bool ci = cx.Options.Contains(foCaseInsensitive);
      const std::string text = ci ? FoldCase(a.AsString()) : a.AsString();
      const std::string pattern = ci ? FoldCase(b.AsString()) : b.AsString();
      // Matching by code points lets '_' stand for a character of several UTF-8 bytes.
      return Bool(LikeMatch(Utf32(text), Utf32(pattern)) != Negated);
    }
    case opIn: {
      // A Null in the list turns a non-match into Null, so NOT IN with a Null there is never True:
      // 3 IN (1, NULL) is Null, while 1 IN (1, NULL) is True.
      const Variant a = Args[0]->Eval(cx);
      if (a.IsEmptyOrNull()) return Variant::Null();
      bool sawNull = false;
      for (size_t i = 1; i < Args.size(); ++i) {
        const Variant b = Args[i]->Eval(cx);
        if (b.IsEmptyOrNull()) {
          sawNull = true;
        } else if (CompareFieldValues(a, b, cx.Options.Contains(foCaseInsensitive)) == 0) {
          return Bool(!Negated);
        }
      }
      return sawNull ? Variant::Null() : Bool(Negated);
    }
    case opAdd: case opSub: case opMul: case opDiv:
      return Arithmetic(cx);
    default:
      return AggregateOver(cx);
  }
}

// ---- The parser

namespace {

// The token kinds the lexer in Next produces; tkEnd marks the end of the text.
enum TTokenKind { tkEnd, tkName, tkString, tkNumber, tkSymbol };

struct TToken {
  TTokenKind Kind = tkEnd;
  std::string Text;   // a name without brackets, a string without quotes, a symbol
  // Reported in error messages.
  size_t Pos = 0;     // 1-based position in the text
  // A bracketed name is always a field, never a keyword or function name.
  bool Bracketed = false;
};

// Holds references to the text and the columns, which must outlive it. Precedence, from loose to
// tight: OR, AND, NOT, one comparison, + and -, * and /, unary sign, primaries. The constructor
// reads the first token.
class TParser {
 public:
  TParser(const std::string &text, const std::vector<TPacketField> &columns, TExpression::TKind kind)
      : FText(text), FColumns(columns), FKind(kind) {
    Next();
  }

  std::unique_ptr<TExprNode> Parse() {
    // An empty or all-blank text raises.
    if (FToken.Kind == tkEnd) Fail(DBClientConsts::SExprEmpty);
    auto node = ParseOr();
    // Any token left after a full expression raises, e.g. the second "<" of "a < b < c".
    if (FToken.Kind != tkEnd) Fail(DBClientConsts::SExprUnexpected);
    return FKind == TExpression::ekFilter ? Condition(std::move(node)) : std::move(node);
  }

 private:
  using TNodePtr = std::unique_ptr<TExprNode>;

  [[noreturn]] void Fail(const char *what) const {
    // The error names the current token (or "end") and its position.
    const std::string near = FToken.Kind == tkEnd ? std::string("end") : "'" + Shortened(FToken.Text) + "'";
    DatabaseErrorFmt(DBClientConsts::SExprError,
                     {Shortened(FText), std::string(what), near, static_cast<int>(FToken.Pos)});
  }

  // Nesting, and chains of operators that build a deep tree, are bounded so that neither the
  // parser nor the evaluation runs out of stack on a long generated text.
  static constexpr int MaxDepth = 200;
  // Counts recursion through NOT, unary signs, parentheses and aggregates; the destructor restores
  // the count as each level returns.
  struct TDepthGuard {
    TParser &Parser;
    explicit TDepthGuard(TParser &parser) : Parser(parser) {
      if (++Parser.FDepth > MaxDepth) Parser.Fail(STooDeep);
    }
    ~TDepthGuard() { --Parser.FDepth; }
    TDepthGuard(const TDepthGuard &) = delete;
    TDepthGuard &operator=(const TDepthGuard &) = delete;
  };
  // Height is one more than the tallest operand. A left-deep chain grows by one per operator: in
  // a+b+c, (a+b) has height 1 and the whole 2. Flat AND and OR nodes add only one level.
  TNodePtr Sized(TNodePtr node) {
    for (const auto &arg : node->Args) node->Height = std::max(node->Height, arg->Height + 1);
    if (node->Height > MaxDepth) Fail(STooDeep);
    return node;
  }

  // A filter's condition, and each operand of AND, OR and NOT, must give True, False or Null:
  // a number or a text there would otherwise let every record through.
  TNodePtr Condition(TNodePtr node) const {
    if (FKind != TExpression::ekFilter) return node;
    bool ok = false;
    switch (node->Op) {
      // A literal passes only as Null or a Boolean, a field only as a Boolean column; comparisons,
      // IS NULL, LIKE, IN, NOT, AND and OR pass.
      case opLiteral: ok = node->Value.IsEmptyOrNull() || node->Value.VarType() == varBoolean; break;
      case opField: ok = FColumns[static_cast<size_t>(node->Column)].DataType == ftBoolean; break;
      case opAdd: case opSub: case opMul: case opDiv: case opNegate: ok = false; break;
      default: ok = true;
    }
    if (!ok) DatabaseErrorFmt(DBClientConsts::SExprNotBoolean, {Shortened(FText)});
    return node;
  }

  // Whether the token after the current one is "(" (a function call, not a field).
  bool FollowedByParenthesis() {
    // Looks one token ahead and restores the position and token; lexing that token can itself
    // raise for a malformed one.
    const size_t pos = FPos;
    const TToken token = FToken;
    Next();
    const bool parenthesis = IsSymbol("(");
    FPos = pos;
    FToken = token;
    return parenthesis;
  }

  void Next() {
    size_t &i = FPos;
    while (i < FText.size() && static_cast<unsigned char>(FText[i]) <= ' ') ++i;
    FToken = TToken();
    FToken.Pos = i + 1;
    if (i >= FText.size()) return;
    const char c = FText[i];
    // Bytes from 0x80 count as name characters, so UTF-8 names lex as one name.
    auto nameChar = [](unsigned char ch) { return std::isalnum(ch) || ch == '_' || ch >= 0x80; };
    if (c == '[') {
      // The name runs to the first ']'; a ']' cannot appear inside one.
      const size_t end = FText.find(']', i + 1);
      if (end == std::string::npos) {
        // The token is set to the opening character so the error message points at it.
        FToken.Kind = tkSymbol;
        FToken.Text = "[";
        Fail(DBClientConsts::SExprUnterminatedName);
      }
      FToken.Kind = tkName;
      FToken.Bracketed = true;
      FToken.Text = FText.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (c == '\'') {
      // A doubled quote stands for one quote: 'O''Brien' gives O'Brien.
      std::string s;
      size_t j = i + 1;
      for (;;) {
        if (j >= FText.size()) {
          FToken.Kind = tkSymbol;
          FToken.Text = "'";
          Fail(DBClientConsts::SExprUnterminatedString);
        }
        if (FText[j] == '\'') {
          if (j + 1 < FText.size() && FText[j + 1] == '\'') {
            s += '\'';
            j += 2;
            continue;
          }
          break;
        }
        s += FText[j++];
      }
      FToken.Kind = tkString;
      FToken.Text = std::move(s);
      i = j + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[i + 1])))) {
      // Digits and dots run together, so "1.2.3" lexes as one token and fails in ParsePrimary.
      size_t j = i;
      while (j < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[j])) || FText[j] == '.')) ++j;
      // An exponent is taken only when a digit follows it: "2e" lexes as 2 and then the name e.
      if (j < FText.size() && (FText[j] == 'e' || FText[j] == 'E')) {
        size_t k = j + 1;
        if (k < FText.size() && (FText[k] == '+' || FText[k] == '-')) ++k;
        if (k < FText.size() && std::isdigit(static_cast<unsigned char>(FText[k]))) {
          j = k;
          while (j < FText.size() && std::isdigit(static_cast<unsigned char>(FText[j]))) ++j;
        }
      }
      FToken.Kind = tkNumber;
      FToken.Text = FText.substr(i, j - i);
      i = j;
    } else if (nameChar(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < FText.size() && nameChar(static_cast<unsigned char>(FText[j]))) ++j;
      FToken.Kind = tkName;
      FToken.Text = FText.substr(i, j - i);
      i = j;
    } else {
      FToken.Kind = tkSymbol;
      const std::string two = FText.substr(i, 2);
      // "!=" is read as "<>".
      if (two == "<>" || two == "<=" || two == ">=" || two == "!=") {
        FToken.Text = two == "!=" ? "<>" : two;
        i += 2;
      } else if (std::strchr("=<>()+-*/,", c)) {
        FToken.Text = std::string(1, c);
        ++i;
      } else {
        FToken.Text = std::string(1, c);
        // Any other character raises.
        Fail(DBClientConsts::SExprUnexpected);
      }
    }
  }

  bool IsWord(const char *word) const {
    // Keywords match without case and never as a bracketed name.
    return FToken.Kind == tkName && !FToken.Bracketed && SameText(FToken.Text, word);
  }
  bool IsSymbol(const char *symbol) const { return FToken.Kind == tkSymbol && FToken.Text == symbol; }
  void Expect(const char *symbol) {
    if (!IsSymbol(symbol)) Fail(DBClientConsts::SExprUnexpected);
    Next();
  }

  static TNodePtr Make(TExprOp op, TNodePtr a = nullptr, TNodePtr b = nullptr) {
    auto node = std::make_unique<TExprNode>();
    node->Op = op;
    if (a) node->Args.push_back(std::move(a));
    if (b) node->Args.push_back(std::move(b));
    return node;
  }

  // A chain of ORs becomes one node. Its first operand is checked only after the loop, once it is
  // known to be an operand; a lone operand is returned unchecked, and Parse checks the top.
  TNodePtr ParseOr() {
    TNodePtr left = ParseAnd();
    if (!IsWord("OR")) return left;
    TNodePtr node = Make(opOr, std::move(left));
    while (IsWord("OR")) {
      Next();
      node->Args.push_back(Condition(ParseAnd()));
    }
    node->Args[0] = Condition(std::move(node->Args[0]));
    return Sized(std::move(node));
  }

  TNodePtr ParseAnd() {
    TNodePtr left = ParseNot();
    if (!IsWord("AND")) return left;
    TNodePtr node = Make(opAnd, std::move(left));
    while (IsWord("AND")) {
      Next();
      node->Args.push_back(Condition(ParseNot()));
    }
    node->Args[0] = Condition(std::move(node->Args[0]));
    return Sized(std::move(node));
  }

  TNodePtr ParseNot() {
    if (IsWord("NOT")) {
      const TDepthGuard guard(*this);
      Next();
      // NOT nests by recursion under the depth guard, so NOT NOT x is allowed.
      return Sized(Make(opNot, Condition(ParseNot())));
    }
    return ParseComparison();
  }

  TNodePtr ParseComparison() {
    TNodePtr left = ParseAdditive();
    static const std::pair<const char *, TExprOp> ops[] = {
        {"=", opEq}, {"<>", opNe}, {"<", opLt}, {">", opGt}, {"<=", opLe}, {">=", opGe}};
    for (const auto &[symbol, op] : ops)
      if (IsSymbol(symbol)) {
        Next();
        TNodePtr node = Sized(Make(op, std::move(left), ParseAdditive()));
        // Both directions are checked, so the literal may stand on either side.
        CheckLiteral(*node->Args[0], *node->Args[1]);
        CheckLiteral(*node->Args[1], *node->Args[0]);
        return node;
      }
    if (IsWord("IS")) {
      Next();
      bool negated = false;
      if (IsWord("NOT")) {
        negated = true;
        Next();
      }
      if (!IsWord("NULL")) Fail(DBClientConsts::SExprUnexpected);
      Next();
      TNodePtr node = Make(opIsNull, std::move(left));
      node->Negated = negated;
      return Sized(std::move(node));
    }
    bool negated = false;
    // NOT here only precedes LIKE or IN, as in "Name NOT LIKE 'A%'"; a NOT opening an operand is
    // taken by ParseNot.
    if (IsWord("NOT")) {
      negated = true;
      Next();
      if (!IsWord("LIKE") && !IsWord("IN")) Fail(DBClientConsts::SExprUnexpected);
    }
    if (IsWord("LIKE")) {
      Next();
      // The pattern may be any additive expression, not only a literal.
      TNodePtr node = Make(opLike, std::move(left), ParseAdditive());
      node->Negated = negated;
      return Sized(std::move(node));
    }
    if (IsWord("IN")) {
      Next();
      Expect("(");
      TNodePtr node = Make(opIn, std::move(left));
      node->Negated = negated;
      for (;;) {
        node->Args.push_back(ParseAdditive());
        if (!IsSymbol(",")) break;
        Next();
      }
      Expect(")");
      for (size_t i = 1; i < node->Args.size(); ++i) CheckLiteral(*node->Args[0], *node->Args[i]);
      return Sized(std::move(node));
    }
    return left;
  }

  // A text compared with a date or number field must read as one; compared as text instead
  // it would select records by the characters of the value's display form.
  void CheckLiteral(const TExprNode &field, const TExprNode &literal) const {
    // Only a field against a plain string literal is checked; text and other field types accept
    // any text. Amount = 'abc' on a float field raises while parsing; Amount = '12.5' passes and
    // compares as a number.
    if (field.Op != opField || literal.Op != opLiteral || literal.Partial || literal.Value.VarType() != varString) return;
    const std::string text = Trim(literal.Value.AsString());
    const TFieldType type = FColumns[static_cast<size_t>(field.Column)].DataType;
    bool ok = true;
    TDateTime dt;
    double d;
    TBcd bcd;
    switch (type) {
      case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        ok = TextToDateTime(text, dt);
        break;
      case ftBCD: case ftFMTBcd:
        ok = TBcd::TryFromString(text, bcd);
        break;
      case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftLargeint:
      case ftAutoInc: case ftShortint: case ftByte: case ftLongWord: case ftSingle: case ftExtended:
        ok = TryStrToFloat(text, d);
        break;
      default:
        break;
    }
    if (!ok) DatabaseErrorFmt(SExprBadLiteral, {Shortened(literal.Value.AsString()), FColumns[static_cast<size_t>(field.Column)].Name});
  }

  TNodePtr ParseAdditive() {
    TNodePtr left = ParseMultiplicative();
    // Left-associative: a - b - c is (a - b) - c.
    while (IsSymbol("+") || IsSymbol("-")) {
      const TExprOp op = IsSymbol("+") ? opAdd : opSub;
      Next();
      left = Sized(Make(op, std::move(left), ParseMultiplicative()));
    }
    return left;
  }

  TNodePtr ParseMultiplicative() {
    TNodePtr left = ParseUnary();
    while (IsSymbol("*") || IsSymbol("/")) {
      const TExprOp op = IsSymbol("*") ? opMul : opDiv;
      Next();
      left = Sized(Make(op, std::move(left), ParseUnary()));
    }
    return left;
  }

  TNodePtr ParseUnary() {
    if (IsSymbol("-") || IsSymbol("+")) {
      const TDepthGuard guard(*this);
      const bool negate = IsSymbol("-");
      Next();
      // A unary plus is dropped; each sign recurses, so "--x" is double negation.
      return negate ? Sized(Make(opNegate, ParseUnary())) : ParseUnary();
    }
    return ParsePrimary();
  }

  TNodePtr Literal(Variant value) {
    TNodePtr node = Make(opLiteral);
    node->Value = std::move(value);
    return node;
  }

  TNodePtr ParsePrimary() {
    switch (FToken.Kind) {
      case tkNumber: {
        const std::string text = FToken.Text;
        int64_t n;
        double d;
        TNodePtr node;
        // An Int64 literal only without '.', 'e' or 'E' and within range: "12" is Int64, "12.0"
        // and "99999999999999999999" are doubles.
        if (text.find_first_of(".eE") == std::string::npos && TryStrToInt64(text, n))
          node = Literal(Variant(static_cast<long long>(n)));
        else if (TryStrToFloat(text, d))
          node = Literal(Variant(d));
        else
          Fail(DBClientConsts::SExprUnexpected);
        Next();
        return node;
      }
      case tkString: {
        TNodePtr node = Literal(Variant(FToken.Text));
        // A trailing '*' marks a prefix literal for = and <>.
        node->Partial = !FToken.Text.empty() && FToken.Text.back() == '*';
        Next();
        return node;
      }
      case tkSymbol:
        if (IsSymbol("(")) {
          const TDepthGuard guard(*this);
          Next();
          TNodePtr node = ParseOr();
          Expect(")");
          return node;
        }
        Fail(DBClientConsts::SExprUnexpected);
      case tkName:
        return ParseName();
      default:
        Fail(DBClientConsts::SExprUnexpected);
    }
  }

  TNodePtr ParseName() {
    // NULL, TRUE and FALSE are keywords unless bracketed, so [True] names a field.
    if (IsWord("NULL")) {
      Next();
      return Literal(Variant::Null());
    }
    if (IsWord("TRUE") || IsWord("FALSE")) {
      const bool value = IsWord("TRUE");
      Next();
      return Literal(Variant(value));
    }
    static const std::pair<const char *, TExprOp> functions[] = {
        {"SUM", opSum}, {"MIN", opMin}, {"MAX", opMax}, {"COUNT", opCount}, {"AVG", opAvg}};
    // In a filter an aggregate name raises only when "(" follows it; a field named SUM is still
    // read as a field.
    if (FKind == TExpression::ekFilter && !FToken.Bracketed && FollowedByParenthesis())
      for (const auto &[word, op] : functions)
        if (IsWord(word)) Fail(DBClientConsts::SExprAggregateInFilter);
    if (FKind == TExpression::ekAggregate && !FToken.Bracketed)
      for (const auto &[word, op] : functions)
        if (IsWord(word)) {
          Next();
          Expect("(");
          // Tested after "(", so an aggregate inside an aggregate's operand raises.
          if (FInAggregate) Fail(DBClientConsts::SExprNestedAggregate);
          TNodePtr node = Make(op);
          const TDepthGuard guard(*this);
          if (op == opCount && IsSymbol("*")) {
            Next();
          } else {
            // Set only around the operand, so fields are allowed inside an aggregate and raise
            // outside one: SUM(Price) * 2 parses, SUM(Price) + Qty raises.
            FInAggregate = true;
            node->Args.push_back(ParseAdditive());
            FInAggregate = false;
          }
          Expect(")");
          return Sized(std::move(node));
        }
    int column = -1;
    // The first column whose name matches without case wins.
    for (size_t i = 0; i < FColumns.size() && column < 0; ++i)
      if (SameText(FColumns[i].Name, FToken.Text)) column = static_cast<int>(i);
    if (column < 0) DatabaseErrorFmt(DBClientConsts::SExprFieldNotFound, {Shortened(FToken.Text), Shortened(FText)});
    if (FKind == TExpression::ekAggregate && !FInAggregate) Fail(DBClientConsts::SExprFieldOutsideAggregate);
    TNodePtr node = Make(opField);
    node->Column = column;
    Next();
    return node;
  }

  const std::string &FText;
  const std::vector<TPacketField> &FColumns;
  TExpression::TKind FKind;
  size_t FPos = 0;
  TToken FToken;
  bool FInAggregate = false;
  int FDepth = 0;
};

}  // namespace

TExpression::TExpression(const std::string &text, const std::vector<TPacketField> &columns, TKind kind)
    : FText(text) {
  // The parser reads the member copy of the text; only the node tree outlives the temporary
  // parser.
  FRoot = TParser(FText, columns, kind).Parse();
}

TExpression::~TExpression() = default;

bool TExpression::Matches(const std::vector<Variant> &values, TFilterOptions options,
                          const TExprValueReader &read) const {
  // Records is null here, so any aggregate evaluates to Null; a Null result rejects the record.
  const Variant result = FRoot->Eval({&values, options, &read, nullptr});
  if (result.IsEmptyOrNull()) return false;
  // A text result raises; other values go through AsBoolean.
  if (result.VarType() == varString) DatabaseErrorFmt(DBClientConsts::SExprNotBoolean, {FText});
  return result.AsBoolean();
}

Variant TExpression::Aggregate(const std::vector<const std::vector<Variant> *> &records,
                               const TExprValueReader &read) const {
  // The record is an empty static vector because fields are read only inside aggregates, which
  // evaluate per record; default options make comparisons case-sensitive with partial matching on.
  static const std::vector<Variant> none;
  return FRoot->Eval({&none, TFilterOptions(), &read, &records});
}

}  // namespace Plexaro
