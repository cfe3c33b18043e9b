// qvxhost plot: a picture of what a plug-in does with the current settings.
// The static curve is measured through the plug-in (static_curve.h); levels
// and gain over time come from a render. The drawing is done by qvxplot.py
// (matplotlib), installed next to this program and run with an argument
// vector; it gets the numbers as a JSON file.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/atomic_file.h"
#include "host/commands.h"
#include "host/errors.h"
#include "host/render_job.h"
#include "host/static_curve.h"
#include "host/subprocess.h"

namespace qvxhost {
namespace {

// Builds compact JSON text by appending to one string. fresh_ is true when the next value opens a
// container or follows a key, so Separate skips the comma. Nothing checks the nesting: callers
// pair Open with Close and put a Key before each value inside an object. For example, Open('{'),
// Key("a"), Number(1), Key("b"), Number(2), Close('}') gives {"a":1,"b":2}.
class Json {
 public:
  void Key(const char* key) {
    Separate();
    Quoted(key);
    text_ += ':';
    // The value after the colon must not get a comma.
    fresh_ = true;
  }
  void String(const std::string& value) {
    Separate();
    Quoted(value);
  }
  void Number(double value) {
    Separate();
    // JSON has no NaN or infinity, so such values are written as null. The script sees them as
    // missing points.
    if (!std::isfinite(value)) {
      text_ += "null";
      return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // to_chars writes no terminator, so only the range up to result.ptr is appended.
    text_.append(buffer, result.ptr);
  }
  void Numbers(const std::vector<double>& values) {
    Open('[');
    for (double v : values) Number(v);
    Close(']');
  }
  void Open(char bracket) {
    Separate();
    text_ += bracket;
    fresh_ = true;
  }
  // A closing bracket follows its last element directly, so there is no Separate here. Clearing
  // fresh_ gives the next sibling its comma.
  void Close(char bracket) {
    text_ += bracket;
    fresh_ = false;
  }
  const std::string& Text() const { return text_; }

 private:
  void Quoted(const std::string& value) {
    text_ += '"';
    for (unsigned char c : value) {
      if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += static_cast<char>(c);
      } else if (c < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof(escape), "\\u%04x", c);
        text_ += escape;
      } else {
        text_ += static_cast<char>(c);
      }
    }
    text_ += '"';
  }
  void Separate() {
    if (!fresh_) text_ += ',';
    fresh_ = false;
  }
  std::string text_;
  // Starts true, so the first value of the document gets no leading comma.
  bool fresh_ = true;
};

// A temporary file for the numbers, removed when done.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/qvxplot.XXXXXX";
    // mkstemp replaces the six X's in place and creates the file. The descriptor is closed because
    // the file is reopened by path later. An unset or empty TMPDIR falls back to /tmp.
    const int fd = mkstemp(path_.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary file in " + path_);
    close(fd);
  }
  // The file is removed on every way out of RunPlot, including a throw from the drawing step.
  ~TempFile() { unlink(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string FindPlotScript() {
  const std::string dir = ExecutableDir();
  // The directory next to the executable is tried first, then the share directory beside its
  // parent. The first readable file wins.
  for (const std::string& candidate : {dir + "/qvxplot.py", dir + "/../share/qvxhost/qvxplot.py"})
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  throw std::runtime_error("qvxplot.py is missing; it belongs next to qvxhost in " + dir);
}

// Debian's interpreter, which has python3-matplotlib, before any other.
std::string FindPython() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool EndsWithPng(const std::string& path) {
  // The check ignores case, so "out.PNG" passes; a name shorter than four characters cannot end in
  // ".png".
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}

}  // namespace

// Usage and the script's presence are checked before any input is loaded or plug-in started, so
// those mistakes fail without a render. The output is committed only after the script has produced
// a non-empty file.
int RunPlot(int argc, char** argv) {
  const Options options(argc, argv, RenderOptionSpecs());
  const RenderJob job = ParseRenderJob(options);
  if (!EndsWithPng(job.outputPath)) throw UsageError(job.outputPath + ": the picture is written as PNG; name it .png");
  const std::string script = FindPlotScript();
  const RenderInputs inputs = LoadInputs(job);
  const auto plugin = StartPlugin(job, inputs.rate);
  AtomicFile out(job.outputPath);

  const RenderResult result = RunRender(*plugin, job, inputs);
  // A second instance with the same settings, fresh from its first block.
  const auto curvePlugin = StartPlugin(job, inputs.rate);
  const auto curve = MeasureStaticCurve(*curvePlugin, inputs.rate, job.blockSize);

  // Seconds become whole samples, at least one. A window of 0.05 s at 48000 Hz would be 2400
  // samples.
  const auto window = std::max<std::int64_t>(1, std::llround(kEnvelopeSeconds * inputs.rate));
  const auto hop = std::max<std::int64_t>(1, std::llround(kEnvelopeHopSeconds * inputs.rate));
  const auto inEnvelope = LevelEnvelope(inputs.main, window, hop);
  // The plug-in's reported latency, floored at zero, goes to LevelEnvelope with the output.
  const auto outEnvelope = LevelEnvelope(result.output, window, hop, std::max(0, plugin->Latency()));

  Json json;
  json.Open('{');
  json.Key("effect");
  json.String(plugin->Name());
  json.Key("file");
  json.String(plugin->Label());
  json.Key("settings");
  json.String(DescribeSettings(*plugin, job.settings));
  json.Key("signal");
  // The built-in signal has no path, so its name comes from the loaded inputs.
  json.String(job.inputPath.empty() ? inputs.mainName : BaseName(job.inputPath));
  json.Key("side_chain");
  json.String(job.sideChainPath.empty() ? "" : BaseName(job.sideChainPath));
  json.Key("rate");
  json.Number(inputs.rate);
  json.Key("parameters");
  json.Open('[');
  // Each parameter, by index, becomes one object: its name, display text, label and raw value.
  for (int i = 0; i < plugin->NumParameters(); ++i) {
    json.Open('{');
    json.Key("name");
    json.String(plugin->ParameterName(i));
    json.Key("display");
    json.String(plugin->ParameterDisplay(i));
    json.Key("label");
    json.String(plugin->ParameterLabel(i));
    json.Key("value");
    json.Number(plugin->GetParameter(i));
    json.Close('}');
  }
  json.Close(']');
  std::vector<double> curveIn, curveOut;
  for (const CurvePoint& p : curve) {
    curveIn.push_back(p.inputDb);
    // Output levels at or below kSilenceDb become NaN, which Number writes as null.
    curveOut.push_back(p.outputDb <= kSilenceDb ? NAN : p.outputDb);
  }
  json.Key("curve_input_db");
  json.Numbers(curveIn);
  json.Key("curve_output_db");
  json.Numbers(curveOut);
  json.Key("window_seconds");
  // The seconds are derived back from the rounded sample counts, so the script gets the window
  // actually used: 2400 / 48000 = 0.05.
  json.Number(static_cast<double>(window) / inputs.rate);
  json.Key("hop_seconds");
  json.Number(static_cast<double>(hop) / inputs.rate);
  json.Key("input_db");
  json.Numbers(inEnvelope);
  json.Key("output_db");
  json.Numbers(outEnvelope);
  json.Key("gain_floor_db");
  json.Number(kGainFloorDb);
  const Report& r = result.report;
  json.Key("report");
  json.Open('{');
  for (const auto& [key, value] : {std::pair<const char*, double>{"input_peak_db", r.input.peakDb},
                                   {"input_rms_db", r.input.rmsDb},
                                   {"output_peak_db", r.output.peakDb},
                                   {"output_rms_db", r.output.rmsDb},
                                   {"gain_lowest_db", r.gain.lowestDb},
                                   {"gain_highest_db", r.gain.highestDb}}) {
    json.Key(key);
    json.Number(value);
  }
  json.Close('}');
  json.Close('}');

  TempFile data;
  {
    std::ofstream file(data.Path(), std::ios::binary);
    file << json.Text();
    if (!file.flush()) throw std::runtime_error("cannot write " + data.Path());
  }
  // The script writes to the AtomicFile's temporary path, not to the final name.
  const ProgramResult run = RunProgram({FindPython(), script, data.Path(), out.TempPath()});
  if (run.exitStatus != 0)
    throw std::runtime_error("drawing failed" + (run.lastError.empty() ? std::string() : ": " + run.lastError));
  // A zero exit status alone is not enough: a missing or empty picture also counts as failure, and
  // then Commit is never reached.
  struct stat written {};
  if (stat(out.TempPath().c_str(), &written) != 0 || written.st_size == 0)
    throw std::runtime_error("drawing failed: qvxplot.py wrote nothing");
  out.Commit();

  std::fputs(FormatReport(result.report).c_str(), stdout);
  std::printf("  wrote %s\n", job.outputPath.c_str());
  return 0;
}

}  // namespace qvxhost
