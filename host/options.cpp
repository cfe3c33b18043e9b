/*
 * Parses a command's arguments against a list of option specs in one left-to-right pass. It stores
 * each option given with its value, and every other argument as positional; Has, Get and All then
 * search what was stored. The number parsers use std::from_chars, so they read text without the C
 * locale. They require the whole text to be a number within the given range and throw UsageError
 * otherwise.
 */
#include "host/options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "host/errors.h"

namespace qvxhost {
namespace {

bool LooksLikeNumber(std::string_view text) {
  // Lets negative numbers through as positional arguments: "-3" and "-.5" qualify, while "-x" and
  // a lone "-" do not.
  return text.size() > 1 && text[0] == '-' && (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.');
}

}  // namespace

const char* Version() { return QVX_VERSION; }

Options::Options(int argc, char** argv, std::vector<OptionSpec> specs) : specs_(std::move(specs)) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || LooksLikeNumber(arg)) {
      positional_.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::optional<std::string> inlineValue;
    if (arg[1] == '-') {
      std::string_view name = arg.substr(2);
      // Only "--name=value" splits on "="; the value may be empty, so "--out=" gives "".
      if (const auto eq = name.find('='); eq != std::string_view::npos) {
        inlineValue = std::string(name.substr(eq + 1));
        name = name.substr(0, eq);
      }
      for (const OptionSpec& s : specs_)
        if (s.name == name) spec = &s;
    } else if (arg.size() == 2) {
      for (const OptionSpec& s : specs_)
        if (s.letter != 0 && s.letter == arg[1]) spec = &s;
    }
    if (!spec) throw UsageError("unknown option " + std::string(arg));
    // Messages name the long form even when the letter was typed.
    const std::string display = "--" + std::string(spec->name);
    std::string value;
    if (spec->takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else {
        if (i + 1 >= argc) throw UsageError(display + " needs a value");
        // The next argument is taken as the value whatever it looks like, so "--gain -6" gives -6.
        value = argv[++i];
      }
    } else if (inlineValue) {
      throw UsageError(display + " takes no value");
    }
    // Checked before recording, so a second use of a non-repeatable option fails even with the
    // same value.
    if (!spec->repeatable && Has(spec->name)) throw UsageError(display + " given twice");
    given_.push_back({std::string(spec->name), std::move(value)});
  }
}

bool Options::Has(std::string_view name) const {
  for (const Given& g : given_)
    if (g.name == name) return true;
  return false;
}

std::optional<std::string> Options::Get(std::string_view name) const {
  for (const Given& g : given_)
    if (g.name == name) return g.value;
  return std::nullopt;
}

std::vector<std::string> Options::All(std::string_view name) const {
  std::vector<std::string> values;
  for (const Given& g : given_)
    if (g.name == name) values.push_back(g.value);
  return values;
}

long long ParseInteger(std::string_view text, std::string_view what, long long min, long long max) {
  long long value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no leading "+" or blanks. A value beyond long long fails as out of range and
  // gets the whole-number message, and "12x" fails because ptr stops short of end.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty())
    throw UsageError(std::string(what) + " must be a whole number, not \"" + std::string(text) + "\"");
  if (value < min || value > max)
    throw UsageError(std::string(what) + " must be from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not " + std::string(text));
  return value;
}

std::optional<LeadingNumber> ParseLeadingNumber(std::string_view text) {
  std::size_t skip = 0;
  if (!text.empty() && text[0] == '+') skip = 1;  // from_chars takes no plus sign
  // One "+" is skipped for from_chars, and a second is refused, so "++1" is no number.
  if (skip < text.size() && text[skip] == '+') return std::nullopt;
  double value = 0;
  const char* begin = text.data() + skip;
  const auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
  // from_chars reads "inf" and "nan", so results that are not finite are refused here.
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  // The length counts from the start of text, including a skipped "+": "+3dB" gives the value 3
  // and a length of 2.
  return LeadingNumber{value, static_cast<std::size_t>(ptr - text.data())};
}

double ParseReal(std::string_view text, std::string_view what, double min, double max) {
  const auto number = ParseLeadingNumber(text);
  // A number followed by anything else, such as "3dB", fails here because its length falls short
  // of the text.
  if (!number || number->length != text.size())
    throw UsageError(std::string(what) + " must be a number, not \"" + std::string(text) + "\"");
  if (number->value < min || number->value > max) {
    char range[96];
    std::snprintf(range, sizeof(range), " must be from %g to %g, not ", min, max);
    throw UsageError(std::string(what) + range + std::string(text));
  }
  return number->value;
}

}  // namespace qvxhost
