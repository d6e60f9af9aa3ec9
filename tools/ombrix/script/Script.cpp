/*
 * Reads a script line by line and runs each line as soon as it has been parsed; no syntax tree is
 * built. The lexer turns a line into tokens, and a recursive-descent runner walks them, evaluating
 * expressions as it reads and sending commands to the host or member accesses to late-bound
 * objects. Script variables outlive a line, while tokens, position and nesting depth start afresh
 * on each. A failure inside a line becomes an error carrying its line number, which ends the run
 * with status 2. Message boxes are diverted to the output for the length of the run.
 */
#include "Script.h"

#include <cctype>
#include <cmath>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Text.h"

namespace ombrix::script {
namespace {

using xp::rt::Args;
using xp::rt::ObjectRef;
using xp::rt::RuntimeError;
using xp::rt::Variant;

using xp::rt::Lower;

// ---- tokens ----------------------------------------------------------------

enum class Tok { End, Number, String, Ident, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier, punctuation or string contents
  // Set for Number tokens alone; it already has the type the literal's spelling calls for.
  Variant number;
};

class Lexer {
 public:
  // Keeps a reference to the line, so the string must outlive the lexer. Scanning happens here, so
  // a lexical error means no part of the line runs.
  Lexer(const std::string& line, int lineNo) : s_(line), line_(lineNo) { Scan(); }
  const std::vector<Token>& Tokens() const { return toks_; }

 private:
  [[noreturn]] void Fail(const std::string& m) { throw ScriptError(line_, m); }

  void Scan() {
    size_t i = 0;
    while (i < s_.size()) {
      const char c = s_[i];
      if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
      if (c == '\'') break;  // comment to the end of the line
      if (c == '"') {
        std::string text;
        ++i;
        for (;;) {
          if (i >= s_.size()) Fail("unterminated string");
          if (s_[i] == '"') {
            // A doubled quote inside a string stands for one quote: "a""b" yields a"b.
            if (i + 1 < s_.size() && s_[i + 1] == '"') { text += '"'; i += 2; continue; }
            ++i;
            break;
          }
          text += s_[i++];
        }
        toks_.push_back({Tok::String, text, {}});
        continue;
      }
      // A dot starts a number only when a digit follows it; otherwise it is the member access dot,
      // as in P1.Left.
      if (std::isdigit(static_cast<unsigned char>(c)) ||
          (c == '.' && i + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i + 1])))) {
        size_t j = i;
        while (j < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[j])) || s_[j] == '.')) ++j;
        // The exponent is taken only if a digit follows the e and its optional sign. 2e+3 is one
        // number, but 2e is the number 2 followed by the name e.
        if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
          size_t k = j + 1;
          if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
          if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
            j = k;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
          }
        }
        const std::string text = s_.substr(i, j - i);
        double d;
        if (!xp::rt::ParseNumber(text, d)) Fail("bad number '" + text + "'");
        toks_.push_back({Tok::Number, text, NumberVariant(text, d)});
        i = j;
        continue;
      }
      // An & directly before H or O begins a literal, so joining with a name such as Height needs
      // a blank after the &.
      if (c == '&' && i + 1 < s_.size() && (s_[i + 1] == 'H' || s_[i + 1] == 'h' || s_[i + 1] == 'O' || s_[i + 1] == 'o')) {
        size_t j = i + 2;
        while (j < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[j]))) ++j;
        if (j < s_.size() && s_[j] == '&') ++j;
        const std::string text = s_.substr(i, j - i);
        double d;
        if (!xp::rt::ParseNumber(text, d)) Fail("bad number '" + text + "'");
        // A trailing & or more than four digits makes a 32-bit value: &H10 is an Integer, while
        // &H10& and &H12345 are Longs.
        const bool isLong = text.back() == '&' || text.size() - 2 > 4;
        toks_.push_back({Tok::Number, text, isLong ? Variant(static_cast<int32_t>(d)) : Variant(static_cast<int16_t>(d))});
        i = j;
        continue;
      }
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t j = i;
        while (j < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[j])) || s_[j] == '_')) ++j;
        toks_.push_back({Tok::Ident, s_.substr(i, j - i), {}});
        i = j;
        continue;
      }
      // The two-character operators are tried first, or <= would be split into < and =.
      static const char* kTwo[] = {"<>", "<=", ">="};
      bool two = false;
      for (const char* t : kTwo)
        if (s_.compare(i, 2, t) == 0) {
          toks_.push_back({Tok::Punct, t, {}});
          i += 2;
          two = true;
          break;
        }
      if (two) continue;
      if (std::string(".,()&+-*/\\=<>").find(c) != std::string::npos) {
        toks_.push_back({Tok::Punct, std::string(1, c), {}});
        ++i;
        continue;
      }
      Fail(std::string("unexpected character '") + c + "'");
    }
    // The End token means the list is never empty, which the clamping in Peek and Next relies on.
    toks_.push_back({Tok::End, "", {}});
  }

  // Gives a literal the smallest fitting type: 32767 is an Integer, 32768 a Long, 3000000000 a
  // Double. A dot or an exponent makes it a Double even when the value is whole, as in 1.0 or 1e3.
  // The sign is a separate token, handled by Unary.
  static Variant NumberVariant(const std::string& text, double d) {
    const bool whole = text.find_first_of(".eE") == std::string::npos;
    if (whole && d >= -32768 && d <= 32767) return Variant(static_cast<int16_t>(d));
    if (whole && d >= -2147483648.0 && d <= 2147483647.0) return Variant(static_cast<int32_t>(d));
    return Variant(d);
  }

  const std::string& s_;
  int line_;
  std::vector<Token> toks_;
};

// ---- evaluation ------------------------------------------------------------

// A place a value can be read from, written to or called: an object's member
// with its arguments, or a script variable.
struct Ref {
  ObjectRef object;  // member access when set
  std::string member;
  std::vector<Variant> args;
  // Tells a bracketed argument list, even an empty one, from none, so that a call statement knows
  // whether bare arguments may still follow.
  bool hasArgs = false;
  std::string variable;  // a plain name otherwise
};

// Executes one line at a time. The same instance must serve the whole script, since it holds the
// variables.
class Runner {
 public:
  Runner(Host& host, std::ostream& out) : host_(host), out_(out) {}

  void Line(const std::string& text, int lineNo) {
    line_ = lineNo;
    Lexer lex(text, lineNo);
    toks_ = lex.Tokens();
    pos_ = 0;
    depth_ = 0;
    // A blank line or one with just a comment holds nothing but the End token.
    if (Peek().kind == Tok::End) return;
    try {
      Statement();
    } catch (const ScriptError&) {
      // Passed on unchanged because it already names its line. ScriptError is also a
      // std::exception, so without this handler the last one would prefix the line a second time.
      throw;
    } catch (const RuntimeError& e) {
      Fail("run-time error " + std::to_string(e.Number()) + ": " + e.Text());
    } catch (const std::exception& e) {
      Fail(e.what());
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& m) { throw ScriptError(line_, m); }
  // Looking past the end yields the End token again, so callers may look ahead without checking
  // the length.
  const Token& Peek(size_t ahead = 0) const { return toks_[std::min(pos_ + ahead, toks_.size() - 1)]; }
  const Token& Next() { return toks_[std::min(pos_++, toks_.size() - 1)]; }
  // Compares the whole token, so asking for < does not match <=.
  bool IsPunct(const char* p, size_t ahead = 0) const {
    return Peek(ahead).kind == Tok::Punct && Peek(ahead).text == p;
  }
  bool AcceptPunct(const char* p) {
    if (!IsPunct(p)) return false;
    ++pos_;
    return true;
  }
  void ExpectPunct(const char* p) {
    if (!AcceptPunct(p)) Fail(std::string("expected '") + p + "'");
  }
  void ExpectEnd() {
    if (Peek().kind != Tok::End) Fail("unexpected '" + Peek().text + "'");
  }
  // The word to look for must be given in lower case, as only the token's text is lowered.
  bool IsWord(const char* w, size_t ahead = 0) const {
    return Peek(ahead).kind == Tok::Ident && Lower(Peek(ahead).text) == w;
  }
  bool AcceptWord(const char* w) {
    if (!IsWord(w)) return false;
    ++pos_;
    return true;
  }
  // Reads a full expression, so blanks alone do not always separate two arguments: 10 -5 is read
  // as the single value 5.
  int32_t IntArg() {
    Variant v = Expression();
    return v.ToLong();
  }
  std::string TextArg() { return Expression().ToString(); }
  std::string WordArg(const char* what) {
    if (Peek().kind != Tok::Ident) Fail(std::string("expected ") + what);
    return Lower(Next().text);
  }

  void Statement() {
    // A first word followed by a dot, an equals sign or a bracket is not tried as a command, so
    // key = 5 sets a variable named key.
    if (Peek().kind == Tok::Ident && !IsPunct(".", 1) && !IsPunct("=", 1) && !IsPunct("(", 1)) {
      const std::string w = Lower(Peek().text);
      if (Command(w)) return;
    }
    if (IsWord("set")) {
      ++pos_;
      Ref target = Target();
      ExpectPunct("=");
      Variant v = Expression();
      ExpectEnd();
      Assign(target, std::move(v), true);
      return;
    }
    if (IsWord("call")) ++pos_;
    Ref target = Target();
    // The first equals sign assigns and later ones compare: x = 1 = 2 stores False in x.
    if (AcceptPunct("=")) {
      Variant v = Expression();
      ExpectEnd();
      Assign(target, std::move(v), false);
      return;
    }
    // A call statement: arguments without parentheses.
    if (!target.object) Fail("'" + target.variable + "' is not a statement");
    // Bare arguments run to the end of the line. If brackets already gave the arguments, anything
    // after them is refused by ExpectEnd.
    if (!target.hasArgs && Peek().kind != Tok::End) {
      target.args = ArgList(/*closing=*/nullptr);
      target.hasArgs = true;
    }
    ExpectEnd();
    Invoke(target, xp::rt::DISPATCH_METHOD);
  }

  // Returns false without consuming a token when the word is no command, so Statement can go on
  // from the same position. Each branch checks for the end of the line before it sends its
  // command, so a line with leftovers does not half run.
  bool Command(const std::string& w) {
    if (w == "form") {
      ++pos_;
      // Separate declarators are evaluated in order, so the width is read first. Two IntArg calls
      // inside one argument list would have no fixed order.
      const int32_t width = IntArg(), height = IntArg();
      ExpectEnd();
      host_.Form(width, height);
    } else if (w == "add") {
      ++pos_;
      if (Peek().kind != Tok::Ident) Fail("expected a control class");
      // The class and the control name reach the host in the case the script wrote them, unlike
      // button names, which are lowered.
      const std::string cls = Next().text;
      if (Peek().kind != Tok::Ident) Fail("expected a control name");
      const std::string name = Next().text;
      const int32_t x = IntArg(), y = IntArg(), width = IntArg(), height = IntArg();
      ExpectEnd();
      if (!host_.Add(cls, name, x, y, width, height)) Fail("cannot add " + cls);
    } else if (w == "move") {
      ++pos_;
      const bool screen = AcceptWord("screen");
      const int32_t x = IntArg();
      // The comma is optional, but it is needed before a negative y: move 10, -5 would otherwise
      // read 10 -5 as one value.
      AcceptPunct(",");
      const int32_t y = IntArg();
      ExpectEnd();
      host_.Move(x, y, screen);
    } else if (w == "down" || w == "up") {
      ++pos_;
      const std::string button = Peek().kind == Tok::End ? "left" : WordArg("a button");
      ExpectEnd();
      host_.Button(button, w == "down");
    } else if (w == "click") {
      ++pos_;
      const std::string button = Peek().kind == Tok::End ? "left" : WordArg("a button");
      ExpectEnd();
      host_.Click(button);
    } else if (w == "key") {
      ++pos_;
      if (Peek().kind != Tok::Ident) Fail("expected a key name");
      const std::string key = Next().text;
      ExpectEnd();
      host_.Key(key);
    } else if (w == "wait") {
      ++pos_;
      const int32_t ms = IntArg();
      if (ms < 0) Fail("wait needs a time of 0 or more");
      ExpectEnd();
      host_.Wait(ms);
    } else if (w == "shot" || w == "save" || w == "load") {
      ++pos_;
      // The word screen is consumed for shot alone; after save or load it is read as part of the
      // path expression.
      const bool screen = w == "shot" && AcceptWord("screen");
      const std::string path = TextArg();
      ExpectEnd();
      if (w == "shot") host_.Shot(path, screen);
      else if (w == "save") host_.Save(path);
      else host_.Load(path);
    } else if (w == "print") {
      ++pos_;
      const std::string text = Peek().kind == Tok::End ? "" : FormatValue(Expression());
      ExpectEnd();
      out_ << text << "\n";
    } else {
      return false;
    }
    return true;
  }

  // ---- places -------------------------------------------------------------

  Ref Target() {
    // Parses a place without reading it, so that the caller can still assign to it or call it. In
    // P1.Font.Size = 12, P1 is looked up and Font is read, while Size is returned as the place.
    if (Peek().kind != Tok::Ident) Fail("expected a name");
    Ref r;
    const std::string name = Next().text;
    Variant head;
    if (IsPunct(".")) {
      head = NameValue(name);
    } else {
      // The name is not looked up here, because an assignment may be about to create it.
      r.variable = name;
      if (IsPunct("(")) Fail("'" + name + "' is no object");
      return r;
    }
    // walk the chain; the last member is the place
    ObjectRef obj = head.ToObject();
    for (;;) {
      ExpectPunct(".");
      if (Peek().kind != Tok::Ident) Fail("expected a member name");
      Ref m;
      m.object = obj;
      m.member = Next().text;
      if (IsPunct("(")) {
        ++pos_;
        m.args = ArgList(")");
        m.hasArgs = true;
      }
      // Must come before Read and Member, which use the object without a null check of their own.
      if (!m.object) Fail("object required before '." + m.member + "'");
      if (!IsPunct(".")) return m;
      obj = Read(m).ToObject();
    }
  }

  void Assign(Ref& target, Variant v, bool byRef) {
    if (byRef && !v.IsObject()) Fail("Set needs an object");
    if (!target.object) {
      // Keys are lowered here and in NameValue, which makes variable names case-insensitive.
      vars_[Lower(target.variable)] = std::move(v);
      return;
    }
    const auto* info = Member(target);
    uint16_t kind = byRef ? xp::rt::DISPATCH_PROPERTYPUTREF : xp::rt::DISPATCH_PROPERTYPUT;
    if (!(info->kinds & kind)) {
      // a property that takes only one of the two forms accepts either statement
      const uint16_t other = byRef ? xp::rt::DISPATCH_PROPERTYPUT : xp::rt::DISPATCH_PROPERTYPUTREF;
      if (!(info->kinds & other)) Fail("'" + target.member + "' cannot be assigned");
      kind = other;
    }
    std::vector<Variant> args = target.args;
    // The new value goes last, after any index arguments: P.Item(2) = "a" passes 2 and then "a".
    args.push_back(std::move(v));
    target.object->Invoke(info->dispid, kind, Args(args));
  }

  // Resolves a name to its member description, whose kinds bits say whether it can be read,
  // assigned or called. An unknown name ends the line, so callers use the result unchecked.
  const xp::rt::MemberInfo* Member(const Ref& r) {
    const int32_t id = r.object->GetIDOfName(r.member);
    if (id == xp::rt::kDispIdUnknown)
      Fail(std::string(r.object->ClassName()) + " has no member '" + r.member + "'");
    return r.object->FindMember(id);
  }

  // Uses the requested kind if the member has it, else a property read, else a method call. A
  // statement that just names a property therefore reads it and drops the value.
  Variant Invoke(Ref& r, uint16_t kind) {
    const auto* info = Member(r);
    if (!(info->kinds & kind)) kind = (info->kinds & xp::rt::DISPATCH_PROPERTYGET) ? xp::rt::DISPATCH_PROPERTYGET
                                                                                    : xp::rt::DISPATCH_METHOD;
    return r.object->Invoke(info->dispid, kind, Args(r.args));
  }

  // Prefers the property read, since a value is wanted here, and calls the member as a method when
  // it cannot be read.
  Variant Read(Ref& r) {
    if (!r.object) return NameValue(r.variable);
    const auto* info = Member(r);
    const uint16_t kind =
        (info->kinds & xp::rt::DISPATCH_PROPERTYGET) ? xp::rt::DISPATCH_PROPERTYGET : xp::rt::DISPATCH_METHOD;
    return r.object->Invoke(info->dispid, kind, Args(r.args));
  }

  // The caller has already consumed the opening bracket. With a closing sign the list may be
  // empty; without one at least one expression is required. A comma must be followed by another
  // expression, so (1,) is an error.
  std::vector<Variant> ArgList(const char* closing) {
    std::vector<Variant> args;
    if (closing && AcceptPunct(closing)) return args;
    for (;;) {
      args.push_back(Expression());
      if (AcceptPunct(",")) continue;
      if (closing) ExpectPunct(closing);
      return args;
    }
  }

  // ---- expressions ----------------------------------------------------------

  Variant Expression() { return Comparison(); }

  // Takes at most one comparison, so in print 1 < 2 < 3 the second < is refused as unexpected. Two
  // strings compare byte by byte, which puts "10" before "9"; any other pair compares as numbers.
  Variant Comparison() {
    Variant a = Concat();
    for (const char* op : {"=", "<>", "<", ">", "<=", ">="}) {
      if (AcceptPunct(op)) {
        Variant b = Concat();
        int c;
        if (a.IsString() && b.IsString()) c = a.ToString().compare(b.ToString());
        else {
          const double x = a.ToDouble(), y = b.ToDouble();
          c = x < y ? -1 : (x > y ? 1 : 0);
        }
        const std::string o = op;
        const bool r = o == "=" ? c == 0 : o == "<>" ? c != 0 : o == "<" ? c < 0 : o == ">" ? c > 0
                                         : o == "<=" ? c <= 0 : c >= 0;
        return Variant::FromBoolean(xp::ToBoolean(r));
      }
    }
    return a;
  }

  Variant Concat() {
    // Joining binds more loosely than + and -, so "a" & 1 + 2 gives a3.
    Variant a = Additive();
    while (AcceptPunct("&")) a = Variant(a.ToString() + Additive().ToString());
    return a;
  }

  // Picks the result type from the operands and the size of the result. Two Integers stay Integer
  // while the result fits: 200 * 200 is 40000 and becomes a Long. Whole results beyond 32 bits
  // become Doubles, as 100000 * 100000 does.
  static Variant Arith(const Variant& a, const Variant& b, char op) {
    const bool ints = (a.Type() == xp::rt::vbInteger || a.Type() == xp::rt::vbLong || a.Type() == xp::rt::vbByte) &&
                      (b.Type() == xp::rt::vbInteger || b.Type() == xp::rt::vbLong || b.Type() == xp::rt::vbByte);
    // Plain division is done in Double even for whole operands: 7 / 2 is 3.5.
    if (op == '/') return Variant(xp::rt::Div(a.ToDouble(), b.ToDouble()));
    if (ints) {
      // With 64 bits, no sum, difference or product of two 32-bit values can overflow before the
      // range checks below.
      const int64_t x = a.ToLong(), y = b.ToLong();
      int64_t r = 0;
      switch (op) {
        case '+': r = x + y; break;
        case '-': r = x - y; break;
        case '*': r = x * y; break;
        case '\\': r = xp::rt::IntDiv<int64_t>(x, y); break;
      }
      if (r >= -32768 && r <= 32767 && a.Type() == xp::rt::vbInteger && b.Type() == xp::rt::vbInteger)
        return Variant(static_cast<int16_t>(r));
      if (r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int32_t>(r));
      return Variant(static_cast<double>(r));
    }
    const double x = a.ToDouble(), y = b.ToDouble();
    switch (op) {
      case '+': return Variant(x + y);
      case '-': return Variant(x - y);
      case '*': return Variant(x * y);
      default: return Variant(static_cast<double>(xp::rt::IntDiv<int64_t>(std::llround(x), std::llround(y))));
    }
  }

  Variant Additive() {
    Variant a = Term();
    for (;;) {
      if (AcceptPunct("+")) {
        Variant b = Term();
        // Plus joins only when both sides are strings: "1" + "2" is "12", while "1" + 2 is added
        // as numbers.
        a = (a.IsString() && b.IsString()) ? Variant(a.ToString() + b.ToString()) : Arith(a, b, '+');
      } else if (AcceptPunct("-")) {
        a = Arith(a, Term(), '-');
      } else {
        return a;
      }
    }
  }

  // The three operators share one level and group from the left: 12 / 2 * 3 is 18.
  Variant Term() {
    Variant a = Unary();
    for (;;) {
      if (AcceptPunct("*")) a = Arith(a, Unary(), '*');
      else if (AcceptPunct("/")) a = Arith(a, Unary(), '/');
      else if (AcceptPunct("\\")) a = Arith(a, Unary(), '\\');
      else return a;
    }
  }

  // Every nesting (a bracket, a sign, Not, an argument) passes here once:
  // past kMaxNesting levels the line is refused before the recursion can
  // run out of stack. 256 is far beyond any hand-written expression.
  static constexpr int kMaxNesting = 256;

  Variant Unary() {
    if (depth_ >= kMaxNesting)
      Fail("the expression nests deeper than " + std::to_string(kMaxNesting) + " levels");
    ++depth_;
    // Lowers the depth on every way out, exceptions included, so only open nesting counts and a
    // long flat sum never reaches the limit.
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth_};
    if (AcceptPunct("-")) {
      Variant v = Unary();
      // The lowest value of each integer type is left out because its negation does not fit that
      // type.
      if (auto i = v.Get<int16_t>(); i && *i != -32768) return Variant(static_cast<int16_t>(-*i));
      if (auto l = v.Get<int32_t>(); l && *l != INT32_MIN) return Variant(static_cast<int32_t>(-*l));
      return Variant(-v.ToDouble());
    }
    if (IsWord("not")) {
      ++pos_;
      Variant v = Unary();
      // The operand becomes a Boolean before its bits are flipped, so Not 5 is False and not -6.
      // Not binds as tightly as a sign: Not a = b negates a and then compares.
      return Variant::FromBoolean(static_cast<xp::Boolean>(~v.ToBoolean()));
    }
    return Postfix();
  }

  Variant Postfix() {
    Variant v = Primary();
    while (IsPunct(".")) {
      ++pos_;
      if (Peek().kind != Tok::Ident) Fail("expected a member name");
      Ref r;
      r.object = v.ToObject();
      r.member = Next().text;
      if (!r.object) Fail("object required before '." + r.member + "'");
      if (AcceptPunct("(")) {
        r.args = ArgList(")");
        r.hasArgs = true;
      }
      v = Read(r);
    }
    return v;
  }

  Variant Primary() {
    // The reference stays valid through nested calls because the token list does not change while
    // a line runs.
    const Token& t = Next();
    switch (t.kind) {
      case Tok::Number: return t.number;
      case Tok::String: return Variant(t.text);
      case Tok::Punct:
        if (t.text == "(") {
          Variant v = Expression();
          ExpectPunct(")");
          return v;
        }
        // Fail does not return, so control cannot run on into the next case.
        Fail("unexpected '" + t.text + "'");
      case Tok::End: Fail("expression expected");
      case Tok::Ident: break;
    }
    const std::string name = t.text;
    // A name directly followed by a bracket is taken as a built-in function, even if a variable or
    // control has that name.
    if (AcceptPunct("(")) return Function(name, ArgList(")"));
    return NameValue(name);
  }

  Variant Function(const std::string& name, std::vector<Variant> args) {
    const std::string n = Lower(name);
    // Each function checks its argument count before it touches args, which keeps the indexing in
    // range.
    auto need = [&](size_t k) {
      if (args.size() != k) Fail(name + " takes " + std::to_string(k) + " argument(s)");
    };
    if (n == "chr") {
      need(1);
      const int32_t c = args[0].ToLong();
      if (c < 0 || c > 255) xp::rt::Raise(xp::rt::errInvalidCall);
      return Variant(std::string(1, static_cast<char>(c)));
    }
    if (n == "loadpicture") {
      // Without an argument the result is an empty object reference, the same value as Nothing.
      if (args.empty()) return Variant(ObjectRef());
      need(1);
      return host_.LoadPicture(args[0].ToString());
    }
    if (n == "rgb") {
      need(3);
      // Keeps the low byte of each part, so 256 counts as 0. Red ends up lowest: RGB(1, 2, 3) is 1
      // + 512 + 196608 = 197121.
      auto b = [&](int i) { return static_cast<uint32_t>(args[i].ToLong() & 0xFF); };
      return Variant(static_cast<int32_t>(b(0) | b(1) << 8 | b(2) << 16));
    }
    if (n == "len") {
      need(1);
      return Variant(static_cast<int32_t>(args[0].ToString().size()));
    }
    if (n == "hex") {
      need(1);
      char buf[16];
      // The unsigned cast shows negative values in two's complement: Hex(-1) is FFFFFFFF.
      std::snprintf(buf, sizeof buf, "%X", static_cast<uint32_t>(args[0].ToLong()));
      return Variant(std::string(buf));
    }
    if (n == "clng") { need(1); return Variant(args[0].ToLong()); }
    if (n == "cint") { need(1); return Variant(args[0].ToInteger()); }
    if (n == "cstr") { need(1); return Variant(args[0].ToString()); }
    if (n == "cbool") { need(1); return Variant::FromBoolean(args[0].ToBoolean()); }
    // a default member call on an object, as P1(0) would be
    Fail("unknown function '" + name + "'");
  }

  // The order decides who wins: built-in constants first, then script variables, then the host's
  // objects. A variable thus hides a control of the same name but cannot replace True or Nothing.
  Variant NameValue(const std::string& name) {
    const std::string n = Lower(name);
    if (n == "true") return Variant::FromBoolean(xp::True);
    if (n == "false") return Variant::FromBoolean(xp::False);
    if (n == "nothing") return Variant(ObjectRef());
    if (n == "empty") return Variant();
    if (n == "vbcrlf") return Variant("\r\n");
    if (n == "vbcr") return Variant("\r");
    if (n == "vblf") return Variant("\n");
    if (n == "vbtab") return Variant("\t");
    if (auto it = vars_.find(n); it != vars_.end()) return it->second;
    if (ObjectRef o = host_.Lookup(name)) return Variant(o);
    Fail("unknown name '" + name + "'");
  }

  Host& host_;
  std::ostream& out_;
  std::vector<Token> toks_;
  size_t pos_ = 0;
  int depth_ = 0;  // nesting of the expression being read
  int line_ = 0;
  // Keyed by lowered name and kept from line to line; an object stored here stays referenced until
  // it is overwritten or the run ends.
  std::map<std::string, Variant> vars_;
};


}  // namespace

std::string EscapeLineEnds(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    // The pair must be tested first, or CR LF would come out as two line ends.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') { r += "\\n"; ++i; }
    else if (s[i] == '\r' || s[i] == '\n') r += "\\n";
    else r += s[i];
  }
  return r;
}

std::string FormatValue(const Variant& v) {
  if (v.IsObject()) {
    const ObjectRef o = v.ToObject();
    // An object shows as its class name and an empty reference as Nothing; no default member is
    // read.
    return o ? std::string(o->ClassName()) : "Nothing";
  }
  if (v.IsNull()) return "Null";
  return v.ToString();
}

// Runs until the input ends, the host stops or the first error occurs. The handler answers each
// box with OK at once, so a script never waits for a user.
int Run(std::istream& in, Host& host, std::ostream& out, std::ostream& err) {
  auto previous = xp::platform::SetMessageBoxHandler([&out](const xp::platform::MessageBoxRecord& box) {
    out << "msgbox " << box.caption << ": " << EscapeLineEnds(box.text) << "\n";
    out.flush();
    return xp::platform::IDOK;
  });
  int status = 0;
  try {
    Runner runner(host, out);
    std::string line;
    int lineNo = 0;
    // Stopped is asked before a line is taken from the stream. Blank lines are counted too, so
    // error numbers match the script's text.
    while (!host.Stopped() && std::getline(in, line)) {
      ++lineNo;
      runner.Line(line, lineNo);
    }
  } catch (const ScriptError& e) {
    // Pushes out what the script printed before the error text is written, so the two appear in
    // order.
    out.flush();
    err << "script error: " << e.what() << "\n";
    status = 2;
  } catch (const RuntimeError& e) {
    err << "script error: run-time error " << e.Number() << ": " << e.Text() << "\n";
    status = 2;
  } catch (const std::exception& e) {
    err << "script error: " << e.what() << "\n";
    status = 2;
  }
  // The handler refers to this call's output stream, so the previous one must be back before
  // returning. The catch blocks above let failed runs reach this line too.
  xp::platform::SetMessageBoxHandler(std::move(previous));
  return status;
}

}  // namespace ombrix::script
