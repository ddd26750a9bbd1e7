// Character model files: whatever the counts and vertex numbers say, every model keeps its slot,
// stays inside the tables and the racers' limb cache, and its polygons name its own limb's vertices.
#include <cstdint>
#include <cstdlib>

#include "data/characters.h"
#include "data/data_state.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MODELCOUNT = MODELLIMBCOUNT = MODELVERTEXCOUNT = MODELTRIANGLECOUNT = MODELPOLYGONCOUNT = 0;
    // The same file three times over, so the running counts of later models are exercised too.
    for (int i = 0; i < 3; ++i) LoadModelMeshFromBytes(data, size);
    if (MODELCOUNT != 3) std::abort();
    if (MODELVERTEXCOUNT > MODELVERTEX_CAPACITY || MODELPOLYGONCOUNT > MODELPOLYGON_CAPACITY ||
        MODELLIMBCOUNT > MODELLIMB_CAPACITY)
        std::abort();
    for (int m = 0; m < MODELCOUNT; ++m) {
        const CharacterModel& model = CharacterModels[m];
        if (model.limbCount > MODEL_MAXLIMBS) std::abort();
        if (model.firstVertex + model.vertexCount > MODELVERTEXCOUNT) std::abort();
        for (int l = model.firstLimb; l < model.firstLimb + model.limbCount; ++l) {
            const ModelLimb& limb = ModelLimbs[l];
            if (limb.firstPolygon + limb.polygonCount > MODELPOLYGONCOUNT) std::abort();
            for (int p = limb.firstPolygon; p < limb.firstPolygon + limb.polygonCount; ++p)
                for (uint16_t c : ModelPolygons[p].corners)
                    if (c < limb.firstVertex || c >= limb.firstVertex + limb.vertexCount) std::abort();
        }
    }
    SetCharacterTPages();
    return 0;
}
