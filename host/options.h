// The command line of one qvxhost command: options with and without values,
// and the positional arguments in between.
//
// An option is written "--name value", "--name=value" or, where it has a
// one-letter form, "-n value". "--" ends the options. Anything else that
// starts with "-" and is not a number is an unknown option (UsageError).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvxhost {

// The project's version, as `qvxhost --version` prints it.
const char* Version();

struct OptionSpec {
  std::string_view name;  // without the leading "--"
  char letter = 0;        // one-letter form, or 0
  bool takesValue = true;
  bool repeatable = false;  // may be given more than once; all values kept
};

class Options {
 public:
  // argv[0] is the command's own name and is skipped.
  Options(int argc, char** argv, std::vector<OptionSpec> specs);

  bool Has(std::string_view name) const;
  // The value of a non-repeatable option.
  std::optional<std::string> Get(std::string_view name) const;
  // Every value of a repeatable option, in the order given.
  std::vector<std::string> All(std::string_view name) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  struct Given {
    std::string name;
    std::string value;
  };
  std::vector<OptionSpec> specs_;
  std::vector<Given> given_;
  std::vector<std::string> positional_;
};

// Whole-text number parsing, independent of the C locale; `what` names the
// value in the error message.
long long ParseInteger(std::string_view text, std::string_view what, long long min, long long max);
double ParseReal(std::string_view text, std::string_view what, double min, double max);

// A number at the start of `text`: its value and how many characters it
// took, or nothing. Finite values only.
struct LeadingNumber {
  double value;
  std::size_t length;
};
std::optional<LeadingNumber> ParseLeadingNumber(std::string_view text);

}  // namespace qvxhost
