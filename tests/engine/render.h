// A fixed scenario rendered by one copy of the engine. The test executable
// links the optimised engine (RenderOptimised) and a copy of the same sources
// built at -O1 in a namespace of its own (RenderReference).
#pragma once

#include <vector>

std::vector<float> RenderOptimised(int layout, int program);
std::vector<float> RenderReference(int layout, int program);
