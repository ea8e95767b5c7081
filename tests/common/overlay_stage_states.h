// The texture stage the overlay's frame sets, as both recording devices print it
// (the native tests' fake and the stand-in game's recorder): without the atlas (the
// vertex colour alone) or with it (texture x vertex colour from the first texture
// coordinates, filtered linearly, clamped), the same states either way; stage 1 off.
#pragma once

#include <string>
#include <vector>

namespace kestrovan::expected {

inline std::vector<std::string> OverlayStageStates(bool atlas) {
  std::vector<std::string> lines =
      atlas ? std::vector<std::string>{"SetTextureStageState 0 1 4", "SetTextureStageState 0 2 2",
                                       "SetTextureStageState 0 3 0", "SetTextureStageState 0 4 4",
                                       "SetTextureStageState 0 5 2", "SetTextureStageState 0 6 0"}
            : std::vector<std::string>{"SetTextureStageState 0 1 2", "SetTextureStageState 0 2 0",
                                       "SetTextureStageState 0 3 0", "SetTextureStageState 0 4 2",
                                       "SetTextureStageState 0 5 0", "SetTextureStageState 0 6 0"};
  lines.insert(lines.end(), {"SetTextureStageState 0 11 0", "SetSamplerState 0 6 2", "SetSamplerState 0 5 2",
                             "SetSamplerState 0 7 0", "SetSamplerState 0 1 3", "SetSamplerState 0 2 3",
                             "SetTextureStageState 1 1 1", "SetTextureStageState 1 4 1"});
  return lines;
}

}  // namespace kestrovan::expected
