/*
 * Digests edition E's fill field over each golden fixture by running the module with a write-back
 * observer hooked in. Before each run the prefix names the fixture; TakeFillField, called at
 * write-back, digests the x, y and mask planes from parameterBlock into the vector that taken
 * points at, then clears the prefix, so a run adds three planes at most. A run that fails or adds
 * none empties the result and stops the loop.
 */
#include "tests/golden/GoldenField.h"

#include "shell/ModuleGlobals.h"
#include "shell/OutputComposition.h"
#include "shell/RunState.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

std::vector<PlaneDigest>* taken = nullptr;
std::string takenPrefix;

// The fill images live from the fill preparation to the end of the render pass: the first
// write-back sees them complete.
void TakeFillField(const JobRecord*) {
    if (!taken || takenPrefix.empty()) return;
    const ParameterBlock* block = parameterBlock;
    if (block && block->fillFieldX && block->fillFieldY && block->opacityMask) {
        taken->push_back(DigestPlane(takenPrefix + " x", block->fillFieldX));
        taken->push_back(DigestPlane(takenPrefix + " y", block->fillFieldY));
        taken->push_back(DigestPlane(takenPrefix + " mask", block->opacityMask));
    }
    takenPrefix.clear();
}

}  // namespace

std::vector<PlaneDigest> DigestEditionEFields(const std::vector<GoldenFixture>& fixtures, std::string& error) {
    std::vector<PlaneDigest> digests;
    taken = &digests;
    SetWriteBackObserver(&TakeFillField);
    for (const GoldenFixture& fixture : fixtures) {
        takenPrefix = "field " + fixture.name;
        const size_t before = digests.size();
        HostDocument output;
        const bool ran = RunModuleOnFixture(&PluginMain, fixture, output, error);
        if (ran && digests.size() != before + 3) error = fixture.name + ": the run showed no fill field";
        if (!ran || !error.empty()) {
            digests.clear();
            break;
        }
    }
    // taken points at a local vector; unhooking the observer and nulling it keep later write-backs
    // from reaching it after return.
    SetWriteBackObserver(nullptr);
    taken = nullptr;
    takenPrefix.clear();
    return digests;
}
