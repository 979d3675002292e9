// Statements of a job checked against the procedure tables and grouped into steps.
#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <unordered_set>

#include "date_groups.h"
#include "kalends/host.h"
#include "kalends/interval_names.h"
#include "kalends/jobs/job.h"
#include "kalends/jobs/words.h"
#include "lexer.h"
#include "upper.h"

namespace kalends::jobs {

namespace {

// A statement as written: its word and items.
struct Item {
    // An empty name marks a bare value, which is either a positional value or a flag word.
    std::string name;           // upper-case option word of NAME=value; empty otherwise
    std::string word;           // the option word as written
    Position at;
    Value value;                // the value, or the bare word
};

struct RawStatement {
    std::string word;
    Position at;
    std::vector<Item> items;
};

// A position with its message. Messages built with failure end in the quoted word that was
// refused.
struct Failure {
    Position at;
    std::string message;
};

// The message is followed by a blank and the quoted word, so messages are written to end in "not",
// "before" or a colon.
Failure failure(Position at, std::string message, std::string_view word) {
    return {at, std::move(message) + " " + quoted(word)};
}

// Any token that is not a text, number, date or datetime becomes a Word, keeping the token's text
// and number.
Value scalar(const Token& t) {
    Value v;
    v.at = t.at;
    v.text = t.text;
    v.number = t.number;
    switch (t.kind) {
        case Token::Kind::Text: v.kind = Value::Kind::Text; break;
        case Token::Kind::Number: v.kind = Value::Kind::Number; break;
        case Token::Kind::Date: v.kind = Value::Kind::Date; break;
        case Token::Kind::Datetime: v.kind = Value::Kind::Datetime; break;
        default: v.kind = Value::Kind::Word; break;
    }
    return v;
}

// The tokens that are whole values by themselves. An Open token starts a list, and any other token
// cannot begin a value.
bool is_scalar(const Token& t) {
    return t.kind == Token::Kind::Word || t.kind == Token::Kind::Text || t.kind == Token::Kind::Number ||
           t.kind == Token::Kind::Date || t.kind == Token::Kind::Datetime;
}

// Reads statements from the tokens one at a time.
class Parser {
public:
    explicit Parser(std::string_view text) : lexer_(text) {}

    // The next statement into *s; false at the end of the text.
    std::optional<Failure> statement(RawStatement* s, bool* read) {
        *read = false;
        // When the next token is End, nothing is read and read stays false, which ends read_job's
        // loop.
        std::optional<Failure> f;
        if (peek().kind != Token::Kind::End) {
            f = statement(s);
            *read = !f;
        }
        // A lexical error comes first: what was read before it ended early.
        if (lexical_) {
            *read = false;
            return lexical_;
        }
        return f;
    }

private:
    // Reads tokens from the lexer only as far as needed. Once End is queued, nothing more is read,
    // and every later look ahead returns that End, whatever the distance.
    const Token& peek(std::size_t ahead = 0) {
        while (ahead_.size() <= ahead) {
            if (!ahead_.empty() && ahead_.back().kind == Token::Kind::End) return ahead_.back();
            Token t;
            ReadError e;
            if (!lexer_.next(&t, &e)) {
                // Only the first lexical error is kept. The failed token becomes an End at the
                // error's position, so parsing stops there.
                if (!lexical_) lexical_ = Failure{e.at, std::move(e.message)};
                t = Token{};
                t.at = e.at;
            }
            ahead_.push_back(std::move(t));
        }
        return ahead_[ahead];
    }
    // End is never removed from the queue, so repeated takes at the end keep returning End.
    Token next() {
        if (peek().kind == Token::Kind::End) return ahead_.front();
        Token t = std::move(ahead_.front());
        ahead_.pop_front();
        return t;
    }

    // A statement is a word, then items until ';'. NAME= is recognized by a word followed by '='.
    // Everything else is a bare value that belongs to the statement word in messages.
    std::optional<Failure> statement(RawStatement* s) {
        const Token first = next();
        if (first.kind != Token::Kind::Word)
            return failure(first.at, "a statement starts with a word, not", first.text);
        s->word = first.text;
        s->at = first.at;
        while (true) {
            const Token& t = peek();
            if (t.kind == Token::Kind::StatementEnd) {
                next();
                return std::nullopt;
            }
            // The end of the text before ';' is reported at the statement's start.
            if (t.kind == Token::Kind::End) return failure(s->at, "statement not ended by ';':", s->word);
            Item item;
            item.at = t.at;
            // t refers to the queue's front, and peek(1) may add a token behind it. Adding at the
            // back of a deque keeps references to its elements valid.
            if (t.kind == Token::Kind::Word && peek(1).kind == Token::Kind::Equals) {
                item.word = ahead_.front().text;
                item.name = upper(item.word);
                // Two takes drop the option word and the '='.
                next();
                next();
                if (auto f = value(&item.value, 0, item.word)) return f;
            } else if (auto f = value(&item.value, 0, s->word)) {
                return f;
            }
            s->items.push_back(std::move(item));
        }
    }

    // A scalar or a list; lists hold scalars and (depth 0 only) lists.
    std::optional<Failure> value(Value* v, int depth, std::string_view owner) {
        const Token t = next();
        if (is_scalar(t)) {
            *v = scalar(t);
            return std::nullopt;
        }
        if (t.kind != Token::Kind::Open) {
            if (t.kind == Token::Kind::StatementEnd || t.kind == Token::Kind::End)
                return failure(t.at, "a value is missing after", owner);
            return failure(t.at, "unexpected", t.text);
        }
        if (depth > 1) return failure(t.at, "lists nest one level deep only:", t.text);
        v->kind = Value::Kind::List;
        v->at = t.at;
        // A list's text is "(", which is the word messages show for it.
        v->text = "(";
        while (true) {
            const Token& u = peek();
            if (u.kind == Token::Kind::Close) {
                next();
                return std::nullopt;
            }
            if (u.kind == Token::Kind::Comma) {
                next();
                continue;
            }
            if (u.kind == Token::Kind::StatementEnd || u.kind == Token::Kind::End)
                return failure(v->at, "list not closed by ')':", owner);
            Value item;
            if (auto f = value(&item, depth + 1, owner)) return f;
            v->items.push_back(std::move(item));
        }
    }

    Lexer lexer_;
    std::deque<Token> ahead_;         // tokens peeked at, not yet taken
    std::optional<Failure> lexical_;  // the lexer's error, once met
};

// A word or a text may stand for a name.
bool is_name(const Value& v) { return v.kind == Value::Kind::Word || v.kind == Value::Kind::Text; }

const char* form_needs(Form form) {
    switch (form) {
        case Form::Number: return "a number, date or datetime";
        case Form::Code: return "one of its words";
        case Form::Text: return "a text or a word";
        case Form::Names: return "a name or a list of names";
        case Form::Numbers: return "a number or a list of numbers";
        case Form::DateGroups: return "a number, date, datetime or a list of them and of (groups)";
        case Form::Interval: return "an interval name";
        case Form::DataSetIn:
        case Form::DataSetOut: return "a data-set name LIB.MEMBER or MEMBER";
        default: return "no value";
    }
}

// Whether v has the shape the option's check, else its form, takes; *error
// says why not.
bool check_value(const OptionSpec& spec, const Value& v, std::string* error) {
    if (spec.check != nullptr) return spec.check(v, error);
    const auto all = [&](auto pred) {
        return std::all_of(v.items.begin(), v.items.end(), pred);
    };
    bool ok = false;
    switch (spec.form) {
        case Form::Flag: ok = false; break;
        case Form::Number: ok = v.numeric(); break;
        case Form::Code: {
            if (v.kind == Value::Kind::Word) {
                const std::string w = upper(v.text);
                for (const WordCode& c : spec.codes)
                    if (c.word == w) return true;
            }
            *error = std::string(spec.word) + " takes one of";
            for (const WordCode& c : spec.codes) *error += " " + std::string(c.word);
            *error += ", not";
            return false;
        }
        case Form::Text:
        case Form::Interval: ok = is_name(v); break;
        case Form::Names:
            // An empty list is refused before the item check, which would otherwise pass with no
            // items.
            if (v.kind == Value::Kind::List && v.items.empty()) {
                *error = "a list of names is empty:";
                return false;
            }
            ok = is_name(v) || (v.kind == Value::Kind::List && all([](const Value& i) { return is_name(i); }));
            // Names are stored with a one-byte length, so a single name over 255 bytes fails with
            // the general message and a list item over 255 bytes with its own.
            if (ok && v.kind != Value::Kind::List && v.text.size() > 255) ok = false;
            if (ok && v.kind == Value::Kind::List && !all([](const Value& i) { return i.text.size() <= 255; })) {
                *error = "a name is longer than 255 bytes in";
                return false;
            }
            break;
        case Form::Numbers:
            ok = v.numeric() || (v.kind == Value::Kind::List && all([](const Value& i) { return i.numeric(); }));
            break;
        // The date groups are read by the caller, which reports the exact word refused.
        case Form::DateGroups: ok = true; break;  // read_date_groups, by the caller
        case Form::DataSetIn:
        case Form::DataSetOut: {
            // A value that is not a word gets the general message. A word that does not parse gets
            // data_set_name's reason.
            if (v.kind != Value::Kind::Word) break;
            std::string why;
            if (data_set_name(v.text, &why)) return true;
            *error = why;
            return false;
        }
        case Form::Custom: ok = true; break;
    }
    if (!ok) *error = std::string(spec.word) + " takes " + form_needs(spec.form) + ", not";
    return ok;
}

// " (did you mean WORD?)" when one of words is close to word, else ""; WORD
// as shown spells it, else as words does.
std::string did_you_mean(std::string_view word, const std::vector<std::string_view>& words,
                         const std::vector<std::string>& shown = {}) {
    // k is the position of the closest word, used to show the spelling from shown when one is
    // given. For example, METHOD is shown as "METHOD=".
    const auto closest = closest_word(word, words);
    if (!closest) return {};
    const auto k = static_cast<std::size_t>(std::find(words.begin(), words.end(), *closest) - words.begin());
    return " (did you mean " + (k < shown.size() ? shown[k] : std::string(*closest)) + "?)";
}

// did_you_mean over the flag words (SKIPGAPS) or the NAME= options
// (METHOD=) of a statement's table.
std::string did_you_mean_option(std::string_view word, const StatementSpec& spec, bool flags) {
    // Flag words are offered for a bare word, shown as written. Options that take values are
    // offered for NAME=, shown with '='.
    std::vector<std::string_view> words;
    std::vector<std::string> shown;
    for (const OptionSpec& o : spec.options)
        if ((o.form == Form::Flag) == flags) {
            words.push_back(o.word);
            shown.push_back(std::string(o.word) + (flags ? "" : "="));
        }
    return did_you_mean(word, words, shown);
}

// The longest custom interval name an INTERVALDS setting registers.
constexpr std::size_t kCustomNameMax = 32;

// What the reader knows of the job so far: the words INTERVALDS settings in
// force may register as custom interval names.
struct JobContext {
    // Holds every word of the INTERVALDS settings, so any of them can begin a custom interval
    // name.
    std::set<std::string, std::less<>> custom_words;  // upper case
    std::vector<std::string> custom_names;            // the entries' names, upper case, each once

    // Splits the setting into words at blanks, parentheses, commas and '='. A word at an even
    // index with a word after it is taken as an entry's name, once, unless it was already a custom
    // word. All the words, in upper case, become custom words.
    void add_intervalds(std::string_view text) {
        const std::vector<std::string_view> words = words_of(text, " (),=");
        for (std::size_t i = 0; i < words.size(); ++i) {
            std::string word = upper(words[i]);
            if (i % 2 == 0 && i + 1 < words.size() && !custom_words.contains(word)) custom_names.push_back(word);
            custom_words.insert(std::move(word));
        }
    }
    // Whether name may stand for a custom interval (with a multiplier or
    // shift): it starts with a word of the INTERVALDS settings.
    bool maybe_custom(std::string_view name) const {
        // Only the first 32 bytes are looked at. The name may be custom when any of its prefixes
        // is a custom word. Example: with WEEK registered, WEEK2.3 matches at its first four
        // bytes.
        const std::string u = upper(name.substr(0, std::min(name.size(), kCustomNameMax)));
        for (std::size_t n = 1; n <= u.size(); ++n)
            if (custom_words.find(std::string_view(u).substr(0, n)) != custom_words.end()) return true;
        return false;
    }
    // For an unknown interval name without a close one while no INTERVALDS
    // setting is in force: how a custom interval of the name is given.
    std::string custom_hint(std::string_view name) const {
        // No hint is given once any INTERVALDS setting is in force.
        if (!custom_words.empty()) return {};
        std::string_view base = name.substr(0, std::min(name.size(), kCustomNameMax));
        // Trailing dots and digits, which a multiplier or shift would add, are stripped. Example:
        // FISCAL4. gives FISCAL. A name that is only digits and dots gives no hint.
        while (!base.empty() && (base.back() == '.' || (base.back() >= '0' && base.back() <= '9')))
            base.remove_suffix(1);
        if (base.empty()) return {};
        return " (a custom interval needs an INTERVALDS setting, and none is given: OPTIONS INTERVALDS=\"(" +
               upper(base) + "=lib.member)\"; or --intervalds)";
    }
};

// An interval option whose name needs no custom table, parsed now; the
// interval's units ('d', 's', ...) or 0 when it is left to the step.
std::optional<Failure> check_interval(const Value& v, Position at, const JobContext& context, char* units) {
    *units = 0;
    // Other kinds of values are left to check_value. A name that may be custom is left to the
    // step, because the custom table is not loaded while the job is read.
    if (v.kind != Value::Kind::Word && v.kind != Value::Kind::Text) return std::nullopt;
    if (context.maybe_custom(v.text)) return std::nullopt;
    IntervalDescriptor d{};
    const IntervalParse p = parse_interval_name(v.text, &d);
    if (p.code == 0) {
        *units = d.units;
        return std::nullopt;
    }
    // A refused name keeps the parser's refusal. For an unknown name, the suggestion is drawn from
    // the custom names read so far, and the custom-interval hint is added only when no suggestion
    // was found.
    Failure f = failure(at, p.refusal, v.text);
    // The custom intervals of the settings read so far are not registered
    // yet: they are close names too.
    const std::string suggestion =
        p.code == kNameUnknown ? interval_suggestion(v.text, context.custom_names) : p.suggestion;
    f.message += suggestion;
    if (p.code == kNameUnknown && suggestion.empty()) f.message += context.custom_hint(v.text);
    return f;
}

// START= and END= of a statement whose INTERVAL= counts days take dates, of
// one that counts seconds datetimes.
std::optional<Failure> check_kinds(const CheckedStatement& s, char units) {
    // Only an interval counted in days or in seconds constrains START= and END=.
    if (units != 'd' && units != 's') return std::nullopt;
    for (const Setting& setting : s.settings) {
        const std::string_view word = setting.spec->word;
        if ((word != "START" && word != "END") || !setting.value) continue;
        const Value& v = *setting.value;
        // Tells literal_kind_problem whether the literal is a date, a datetime or neither.
        const char kind = v.kind == Value::Kind::Date ? 'd' : v.kind == Value::Kind::Datetime ? 's' : 0;
        if (const std::string why = literal_kind_problem(v.text, kind, units); !why.empty())
            return failure(setting.at, std::string(word) + "= " + why + ", not", v.text);
    }
    return std::nullopt;
}

// Whether word starts a statement: PROC, RUN, LIBRARY, OPTIONS or a
// statement of the procedure (when there is one).
bool is_statement_word(std::string_view word, const ProcedureSpec* procedure) {
    // Compared in upper case, with the procedure's statement words included when a procedure is
    // given.
    const std::string w = upper(word);
    if (w == "PROC" || w == "RUN" || w == "LIBRARY" || w == "OPTIONS") return true;
    if (procedure != nullptr)
        for (const StatementSpec& s : procedure->statements)
            if (s.word == w) return true;
    return false;
}

// Whether a statement reads a data set (DATA=) as one series: it has no BY=.
bool reads_one_series(const StatementSpec& spec) {
    // The first BY found settles the answer as false. Otherwise the statement reads one series
    // only if it has a DATA option.
    bool data = false;
    for (const OptionSpec& o : spec.options) {
        if (o.word == "BY") return false;
        data |= o.word == "DATA";
    }
    return data;
}

// A value of a statement that starts the next statement: the ';' before it
// is missing.
std::optional<Failure> missing_end(const Value& v, const std::string& statement, const ProcedureSpec* procedure) {
    // Only a bare word that begins a statement is taken as the start of the next statement.
    if (v.kind != Value::Kind::Word || !is_statement_word(v.text, procedure)) return std::nullopt;
    return failure(v.at, "';' is missing after the " + statement + " statement before", v.text);
}

// The first name of a list of names that repeats an earlier one (in upper
// case, as variables are named), else null.
const Value* repeated_name(const Value& v) {
    // Names are compared in upper case, and the second occurrence is returned. Example: in (a B A)
    // the third item is returned.
    if (v.kind != Value::Kind::List) return nullptr;
    std::unordered_set<std::string> seen;
    for (const Value& item : v.items)
        if (!seen.insert(upper(item.text)).second) return &item;
    return nullptr;
}

// Checks a statement's items against its table, taking their values; shown
// names the statement in messages, procedure is the step's (for the words
// that start the next statement).
std::optional<Failure> check_statement(RawStatement& raw, const StatementSpec& spec, std::size_t first_item,
                                       const std::string& shown_statement, const ProcedureSpec* procedure,
                                       const JobContext& context, CheckedStatement* out) {
    out->spec = &spec;
    out->word = raw.word;
    out->at = raw.at;
    std::size_t positional = 0;
    char units = 0;
    for (std::size_t k = first_item; k < raw.items.size(); ++k) {
        Item& item = raw.items[k];
        const OptionSpec* found = nullptr;
        Setting setting;
        setting.at = item.at;
        if (!item.name.empty()) {
            for (const OptionSpec& o : spec.options)
                if (o.form != Form::Flag && o.word == item.name) found = &o;
            if (found == nullptr)
                return Failure{item.at, "unknown option of " + shown_statement + ": " + quoted(item.word) +
                                            (item.name == "BY" && reads_one_series(spec)
                                                 ? ": " + shown_statement +
                                                       " takes no BY groups; it reads its DATA= as one series"
                                                 : did_you_mean_option(item.word, spec, false))};
        } else {
            if (item.value.kind == Value::Kind::Word) {
                const std::string w = upper(item.value.text);
                for (const OptionSpec& o : spec.options)
                    if (o.form == Form::Flag && o.word == w) found = &o;
            }
            if (found == nullptr) {
                // A value past the last positional is refused. The message says, in order of
                // preference, that a ';' is missing, that two names were meant as a list, or which
                // flag word was meant.
                if (positional >= spec.positional.size()) {
                    if (auto f = missing_end(item.value,
                                             (first_item == 1 ? "PROC " : "") + shown_statement, procedure))
                        return f;
                    Failure f = failure(item.at, "unexpected value in " + shown_statement + ":", item.value.text);
                    // The value before, when it filled the last positional
                    // name: the two names were meant as a list.
                    const Setting* before = out->settings.empty() ? nullptr : &out->settings.back();
                    std::string ignored;
                    // Example: a positional that takes names, given A and then B, suggests "(A
                    // B)", as long as the option accepts that list.
                    if (before != nullptr && positional > 0 && before->spec == &spec.positional[positional - 1] &&
                        before->spec->form == Form::Names && before->value && is_name(*before->value) &&
                        is_name(item.value)) {
                        Value both;
                        both.kind = Value::Kind::List;
                        both.items = {*before->value, item.value};
                        if (check_value(*before->spec, both, &ignored))
                            f.message += "; several names go in parentheses: (" + shown_word(before->value->text) +
                                         " " + shown_word(item.value.text) + ")";
                    } else if (item.value.kind == Value::Kind::Word) {
                        f.message += did_you_mean_option(item.value.text, spec, true);
                    }
                    return f;
                }
                found = &spec.positional[positional++];
            }
        }
        const std::string shown = item.name.empty() ? item.value.text : item.word;
        // A matched flag keeps no value. A NAME= item always keeps its value, so a flag given as
        // NAME= is refused by check_value.
        if (!item.name.empty() || found->form != Form::Flag) setting.value = std::move(item.value);
        std::string why;
        if (setting.value && !check_value(*found, *setting.value, &why))
            return failure(item.at, why, setting.value->text);
        if (setting.value && found->once)
            if (const Value* twice = repeated_name(*setting.value))
                return Failure{twice->at, shown_word(twice->text) + " is named twice in " + std::string(found->word)};
        if (setting.value && found->form == Form::DateGroups) {
            std::vector<DateGroup> groups;
            DateGroupError e;
            const auto custom = [&](std::string_view name) { return context.maybe_custom(name); };
            if (!read_date_groups(*setting.value, false, &groups, &e, custom)) {
                // When an unknown interval has no close name, the custom-interval hint is shown
                // instead.
                if (e.unknown_interval && e.after.empty()) e.after = context.custom_hint(e.word);
                return Failure{e.at, e.message + " " + quoted(e.word) + e.after};
            }
        }
        if (setting.value && found->form == Form::Interval) {
            char u = 0;
            if (auto f = check_interval(*setting.value, item.at, context, &u)) return f;
            // Only INTERVAL= sets the units that check_kinds applies to START= and END=.
            if (found->word == "INTERVAL") units = u;
        }
        for (const Setting& earlier : out->settings) {
            if (earlier.spec == found) return failure(item.at, "given twice:", shown);
            // Two options that write the same option number exclude each other.
            if (found->option >= 0 && earlier.spec->option == found->option)
                return failure(item.at, "cannot be given with " + std::string(earlier.spec->word) + ":", shown);
        }
        setting.spec = found;
        out->settings.push_back(std::move(setting));
    }
    const auto given = [&](const OptionSpec& o) {
        return std::any_of(out->settings.begin(), out->settings.end(), [&](const Setting& s) { return s.spec == &o; });
    };
    for (const auto* list : {&spec.positional, &spec.options})
        for (const OptionSpec& o : *list)
            if (o.required && !given(o))
                return Failure{raw.at, (first_item == 1 ? "PROC " : "") + shown_statement + " needs " +
                                           std::string(o.word) + (list == &spec.options ? "=" : "")};
    if (auto f = check_kinds(*out, units)) return f;
    // The statement's own check may move the position. By default the failure is reported at the
    // statement's start.
    Failure f{raw.at, {}};
    if (spec.check != nullptr && !spec.check(*out, &f.at, &f.message)) return f;
    return std::nullopt;
}

// LIBRARY NAME "DIR";
std::optional<Failure> library(const RawStatement& s, Library* out) {
    // With the name and the directory right but more items after them, the third item is taken as
    // the start of the next statement.
    if (s.items.size() > 2 && s.items[0].name.empty() && s.items[0].value.kind == Value::Kind::Word &&
        s.items[1].name.empty() && s.items[1].value.kind == Value::Kind::Text)
        return failure(s.items[2].at, "';' is missing after LIBRARY " + shown_word(s.items[0].value.text) + " \"" +
                                          shown_word(s.items[1].value.text) + "\" before",
                       s.items[2].name.empty() ? s.items[2].value.text : s.items[2].word);
    if (s.items.size() != 2 || !s.items[0].name.empty() || s.items[0].value.kind != Value::Kind::Word ||
        !s.items[1].name.empty() || s.items[1].value.kind != Value::Kind::Text)
        return failure(s.at, "LIBRARY takes a name and a directory in double quotes:", s.word);
    const Value& name = s.items[0].value;
    if (!valid_name(name.text, kLibrefMax))
        return failure(name.at, "a library name has 1 to 8 letters, digits or '_' and does not start with a digit:",
                       name.text);
    if (s.items[1].value.text.empty()) return failure(s.items[1].at, "the library directory is empty:", "\"\"");
    // The name is stored in upper case and the directory as written. An empty directory was
    // refused above.
    out->name = upper(name.text);
    out->dir = s.items[1].value.text;
    return std::nullopt;
}

// OPTIONS EVENTDS= INTERVALDS= YEARCUTOFF= LOCALE=;
std::optional<Failure> options(const RawStatement& s, Options* out) {
    // Every item must be NAME=value, and each name may appear only once per statement.
    if (s.items.empty()) return failure(s.at, "OPTIONS needs EVENTDS=, INTERVALDS=, YEARCUTOFF= or LOCALE=:", s.word);
    std::set<std::string> given;
    for (const Item& item : s.items) {
        const Value& v = item.value;
        if (item.name.empty()) {
            if (auto f = missing_end(v, "OPTIONS", nullptr)) return f;
            return failure(item.at, "OPTIONS takes NAME=value, not", v.text);
        }
        if (!given.insert(item.name).second) return failure(item.at, "given twice:", item.word);
        std::optional<std::string>* text = item.name == "EVENTDS"      ? &out->eventds
                                           : item.name == "INTERVALDS" ? &out->intervalds
                                           : item.name == "LOCALE"     ? &out->locale
                                                                       : nullptr;
        if (text != nullptr) {
            if (!is_name(v)) return failure(v.at, item.name + " takes a text or a word, not", v.text);
            *text = v.text;
        } else if (item.name == "YEARCUTOFF") {
            // Only whole numbers from 1582 to 20000 are taken. Example: 1950 passes, while 1950.5
            // and a date literal are refused.
            if (v.kind != Value::Kind::Number || v.number != std::floor(v.number) || v.number < 1582 ||
                v.number > 20000)
                return failure(v.at, "YEARCUTOFF takes a year from 1582 to 20000, not", v.text);
            out->year_cutoff = static_cast<int32_t>(v.number);
        } else {
            const std::vector<std::string_view> words = {"EVENTDS", "INTERVALDS", "YEARCUTOFF", "LOCALE"};
            return Failure{item.at, "unknown option of OPTIONS: " + quoted(item.word) +
                                        did_you_mean(item.word, words, {"EVENTDS=", "INTERVALDS=", "YEARCUTOFF=", "LOCALE="})};
        }
    }
    return std::nullopt;
}

// Groups the statements of one file into entries, a statement at a time.
class Assembler {
public:
    // Keeps open_step_ pointing into out_'s last entry. Each push onto out_ either clears
    // open_step_ first (LIBRARY, OPTIONS) or sets it right after (PROC), so the pointer never
    // outlives a reallocation.
    Assembler(const Registry& registry, const std::string& file, int32_t steps, JobContext* context,
              std::vector<Entry>* out)
        : registry_(registry), file_(file), steps_(steps), context_(context), out_(out) {}

    std::optional<Failure> add(RawStatement& s) {
        const std::string word = upper(s.word);
        if (word == "RUN") {
            if (!s.items.empty()) {
                const ProcedureSpec* open = open_step_ != nullptr ? open_step_->procedure->spec : nullptr;
                // The missing-';' message is used only when the first item is a bare statement
                // word. Otherwise RUN with anything after it is refused as such.
                if (auto f = missing_end(s.items[0].value, "RUN", open); f && s.items[0].name.empty()) return f;
                return failure(s.items[0].at, "RUN takes nothing:", s.items[0].value.text);
            }
            if (open_step_ == nullptr) return failure(s.at, "RUN outside a procedure step:", s.word);
            open_step_ = nullptr;
            return std::nullopt;
        }
        if (word == "PROC") {
            if (s.items.empty() || !s.items[0].name.empty() || s.items[0].value.kind != Value::Kind::Word)
                return failure(s.at, "PROC needs a procedure name:", s.word);
            const Procedure* p = registry_.find(s.items[0].value.text);
            if (p == nullptr) {
                const std::vector<std::string_view> names = registry_.names();
                return Failure{s.items[0].at, "unknown procedure " + quoted(s.items[0].value.text) +
                                                  did_you_mean(s.items[0].value.text, names)};
            }
            Step step;
            step.procedure = p;
            // Step numbers go on from those of the job's earlier entries, which read_job passes
            // in.
            step.number = ++steps_;
            CheckedStatement proc;
            if (auto f = check_statement(s, p->spec->procedure, 1, std::string(p->spec->name), p->spec, *context_,
                                         &proc))
                return f;
            // The outputs kept for the duplicate check start over with each step.
            outputs_.clear();
            if (auto f = check_outputs(proc)) return f;
            step.statements.push_back(std::move(proc));
            out_->push_back(Entry{file_, s.at, std::move(step)});
            open_step_ = &std::get<Step>(out_->back().what);
            return std::nullopt;
        }
        if (word == "LIBRARY" || word == "OPTIONS") {
            // The open step ends here, so statements that follow need a new PROC.
            open_step_ = nullptr;  // ends the step as RUN does
            Entry e{file_, s.at, Library{}};
            if (word == "LIBRARY") {
                if (auto f = library(s, &std::get<Library>(e.what))) return f;
            } else {
                e.what = Options{};
                if (auto f = options(s, &std::get<Options>(e.what))) return f;
                // The INTERVALDS setting is registered right away, so statements later in this
                // file can use its custom names.
                if (const auto& intervalds = std::get<Options>(e.what).intervalds)
                    context_->add_intervalds(*intervalds);
            }
            out_->push_back(std::move(e));
            return std::nullopt;
        }
        // Suggestions draw on these four words plus the open procedure's statement words.
        std::vector<std::string_view> words = {"PROC", "RUN", "LIBRARY", "OPTIONS"};
        if (open_step_ == nullptr) {
            Failure f = failure(s.at, "statement outside a procedure step:", s.word);
            f.message += did_you_mean(s.word, words);
            return f;
        }
        const ProcedureSpec& spec = *open_step_->procedure->spec;
        const StatementSpec* st = nullptr;
        for (const StatementSpec& candidate : spec.statements) {
            if (candidate.word == word) st = &candidate;
            words.push_back(candidate.word);
        }
        if (st == nullptr) {
            Failure f = failure(s.at, "not a statement of PROC " + std::string(spec.name) + ":", s.word);
            f.message += did_you_mean(s.word, words);
            return f;
        }
        CheckedStatement checked;
        if (auto f = check_statement(s, *st, 0, upper(s.word), &spec, *context_, &checked)) return f;
        if (auto f = check_outputs(checked)) return f;
        open_step_->statements.push_back(std::move(checked));
        return std::nullopt;
    }

private:
    // A step writes each data set once: its outputs are put in place together.
    std::optional<Failure> check_outputs(const CheckedStatement& s) {
        // Outputs are keyed by libref and member, with WORK for an empty libref. A second output
        // with the same key in a step is refused. Different librefs naming one directory are
        // caught later, by the step tree.
        for (const Setting& setting : s.settings) {
            if (setting.spec->form != Form::DataSetOut || !setting.value) continue;
            std::string ignored;
            const std::optional<DataSetName> name = data_set_name(setting.value->text, &ignored);
            if (!name) continue;
            const std::string key = (name->libref.empty() ? std::string("WORK") : name->libref) + "." + name->member;
            const std::string by = (s.spec->word.empty() ? "PROC " + upper(s.word) : upper(s.word)) + " " +
                                   std::string(setting.spec->word) + "=";
            const auto [earlier, fresh] = outputs_.try_emplace(key, by, setting.at);
            if (!fresh)
                return Failure{setting.at, key + " is already an output of this step (" + earlier->second.first +
                                               " at " + where(file_, earlier->second.second) +
                                               "); a step writes each data set once"};
        }
        return std::nullopt;
    }

    const Registry& registry_;
    const std::string& file_;
    int32_t steps_;
    JobContext* context_;
    std::vector<Entry>* out_;
    Step* open_step_ = nullptr;
    std::map<std::string, std::pair<std::string, Position>> outputs_;  // of the open step: LIB.MEMBER -> by, at
};

}  // namespace

void Registry::add(Procedure procedure) {
    // Keys are upper-cased, so lookups ignore case, and adding a procedure under a name already
    // present replaces it.
    procedures_[upper(procedure.spec->name)] = std::move(procedure);
}

const Procedure* Registry::find(std::string_view name) const {
    auto it = procedures_.find(upper(name));
    return it == procedures_.end() ? nullptr : &it->second;
}

std::vector<std::string_view> Registry::names() const {
    std::vector<std::string_view> out;
    // Listed in the map's key order, with the spellings the specs give.
    for (const auto& [name, procedure] : procedures_) out.push_back(procedure.spec->name);
    return out;
}

std::string where(const std::string& file, Position at) {
    // Formats a position as file:line:column.
    return file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

std::string ReadError::text() const {
    // A line of 0 marks an error with no position, such as a file that is too large, and only the
    // file is shown.
    return (at.line > 0 ? where(file, at) : file) + ": " + message;
}

bool valid_name(std::string_view name, std::size_t longest) {
    // A name has 1 to longest bytes of ASCII letters, digits or '_', and does not start with a
    // digit. Example: _X1 passes, 1X does not.
    if (name.empty() || name.size() > longest || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::optional<DataSetName> data_set_name(std::string_view word, std::string* error) {
    // The text is split at the first dot only, so a.b.c gives a member of B.C, which then fails
    // valid_name. With no dot the libref stays empty, which other code shows as WORK. Both parts
    // are upper-cased.
    const std::size_t dot = word.find('.');
    DataSetName n;
    if (dot != std::string_view::npos) {
        n.libref = upper(word.substr(0, dot));
        n.member = upper(word.substr(dot + 1));
        if (!valid_name(n.libref, kLibrefMax)) {
            *error = "a libref has 1 to 8 letters, digits or '_' and does not start with a digit:";
            return std::nullopt;
        }
    } else {
        n.member = upper(word);
    }
    if (!valid_name(n.member, kMemberMax)) {
        *error = "a member name has 1 to 32 letters, digits or '_' and does not start with a digit:";
        return std::nullopt;
    }
    return n;
}

std::string step_name(const Entry& entry) {
    const auto* step = std::get_if<Step>(&entry.what);
    // An entry that is not a step is named by its file alone.
    if (step == nullptr) return entry.file;
    return "step " + std::to_string(step->number) + " (PROC " + std::string(step->procedure->spec->name) + " at " +
           where(entry.file, entry.at) + ")";
}

std::optional<ReadError> read_job(std::string_view text, const std::string& file, const Registry& registry, Job* job) {
    ReadError error;
    error.file = file;
    // The size is checked before any lexing.
    if (text.size() > kJobFileMax) {
        error.at = {0, 0};
        error.message = "a job file holds at most " + std::to_string(kJobFileMax / (1024 * 1024)) + " MiB (" +
                        std::to_string(kJobFileMax) + " bytes); this one holds more";
        return error;
    }
    int32_t steps = 0;
    JobContext context;
    // Custom words come from the host's INTERVALDS setting and from the OPTIONS entries already in
    // the job. Steps already in the job set where the numbering continues.
    if (const auto& intervalds = host::StandIn::current().intervalds()) context.add_intervalds(*intervalds);
    for (const Entry& e : job->entries) {
        if (const auto* s = std::get_if<Step>(&e.what)) steps = s->number;
        if (const auto* o = std::get_if<Options>(&e.what); o != nullptr && o->intervalds)
            context.add_intervalds(*o->intervalds);
    }
    std::vector<Entry> entries;
    Parser parser(text);
    Assembler assembler(registry, file, steps, &context, &entries);
    while (true) {
        RawStatement raw;
        bool read = false;
        std::optional<Failure> f = parser.statement(&raw, &read);
        // The assembler is given only a statement that was read whole.
        if (!f && read) f = assembler.add(raw);
        if (f) {
            error.at = f->at;
            error.message = std::move(f->message);
            return error;
        }
        // The loop stops at the first failure or when no statement is left.
        if (!read) break;
    }
    // Entries are added to the job only once the whole file has been read, so a file that fails
    // leaves the job unchanged.
    for (Entry& e : entries) job->entries.push_back(std::move(e));
    return std::nullopt;
}

}  // namespace kalends::jobs
