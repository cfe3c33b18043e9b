// qvxhost render: an audio file, or the built-in signal, through a plug-in
// into an audio file, with a report of levels and gain.
#include <cstdio>

#include "host/atomic_file.h"
#include "host/audio_file.h"
#include "host/commands.h"
#include "host/render_job.h"

namespace qvxhost {

int RunRender(int argc, char** argv) {
  const Options options(argc, argv, RenderOptionSpecs());
  const RenderJob job = ParseRenderJob(options);
  const AudioFormat format = FormatForPath(job.outputPath);
  const RenderInputs inputs = LoadInputs(job);
  const auto plugin = StartPlugin(job, inputs.rate);
  AtomicFile out(job.outputPath);
  const RenderResult result = RunRender(*plugin, job, inputs);
  WriteAudioFile(out, result.output);
  out.Commit();
  std::fputs(FormatReport(result.report).c_str(), stdout);
  std::printf("  wrote %s (%d channels, %s)\n", job.outputPath.c_str(), result.output.Channels(), format.description);
  return 0;
}

}  // namespace qvxhost
