/*
 * Finds out what lies under a racer and applies water, item capsules and shields to it.
 * CheckRacerSurface samples the ground picture through GroundTexel and leaves a provisional mark
 * in waterState; UpdateRacerWater settles that mark to 1 or 0, so it needs a fresh check before
 * each call. ApplyItemCapsule shares the shield field with the water code: negative values are the
 * bouncing shield, positive ones come from the invincibility prize.
 */
#include "race/surface.h"

#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/fixed.h"
#include "race/race_state.h"
#include "raster/raster_state.h"

// The index NextRandomByte() / 13 is 0..19, so an entry weighs 13 of the 256 bytes, except the
// last with 9 (247..255). Position 1 never draws a speed-up; position 5 draws it for bytes 0..129.
const uint8_t CapsulePrizes[5][20] = {
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 5, 5, 6},
    {1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6},
    {1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 4, 4, 4, 4, 4, 6, 6, 6, 6},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 4, 4, 4, 4, 6, 6, 6, 6},
};

namespace {

constexpr int16_t WATER_CANDIDATE = -32768;
constexpr int32_t SINK_FULL = 0x60000;

// A page or tile past the tables counts as not key, hence as solid ground. In the Direct3D layout
// a page holds 8 x 8 tiles: tile 75 is page 1, tile row 1, tile column 3.
bool KeyTexel(int32_t tile, int32_t column, int32_t row) {
    if (RenderMode == RENDER_D3D) {
        const int32_t page = TPageRoles[TPAGEROLE_PLAYFIELD] + (tile >> 6);
        if (page < 0 || page >= TPAGE_COUNT || TPage[page] == nullptr) return false;
        const uint8_t* t =
            TPage[page] + (((tile >> 3) & 7) * 32 + row) * 768 + ((tile & 7) * 32 + column) * 3;
        return t[0] < 8 && t[1] >= 248 && t[2] < 8;
    }
    if (tile >= PLAYFIELDTILE_COUNT) return false;
    const int32_t texel = tile * PLAYFIELDTILE_TEXELS + row * 32 + column;
    if (SBPP == 8) return PlayfieldTiles[texel] == 0;
    uint16_t t;
    std::memcpy(&t, PlayfieldTiles + texel * 2, 2);
    return t == (SBPP == 15 ? 0x03E0 : 0x07C0);
}

} // namespace

int32_t GroundTexel(float x, float z) {
    const float s = PlayfieldScale;
    const float x0 = PlayfieldExtents[0], z1 = PlayfieldExtents[1], x1 = PlayfieldExtents[2],
                z0 = PlayfieldExtents[3];
    const float width = (x1 - x0) * s / 128, depth = (z1 - z0) * s / 128;
    // A course without a ground picture (no extents) has no water under it.
    if (!(width != 0) || !(depth != 0)) return 1;
    // Both results span 0..4096 over the extents, which is 128 tiles of 32 texels. The negated
    // range tests below also reject NaN.
    const float fc = 32 * (x - x0 * s) / width, ff = 32 * (z - z0 * s) / depth;
    if (!(fc >= 0 && fc < 4096) || !(ff >= 0 && ff < 4096)) return 0;
    const int32_t c = static_cast<int32_t>(fc), f = static_cast<int32_t>(ff);
    // Picture rows run against z: f = 0 reads tile row 127 and texel row 31, f = 4095 reads row 0
    // of both.
    const int32_t tile = PlayfieldMap[(4095 - f) / 32 * 256 + c / 32];
    return KeyTexel(tile, c % 32, 31 - f % 32) ? 0 : 1;
}

void CheckRacerSurface(Player* r) {
    plat::LogCall("CheckRacerSurface");
    r->onIce = 0;
    if (Course == COURSE_EMERALD) {
        r->waterState = 0;
        return;
    }
    if (GroundTexel(static_cast<float>(r->x) / 4096.0f, static_cast<float>(r->z) / 4096.0f) != 0) {
        r->waterState = 0;
    } else if (Weather == 2) {
        r->onIce = 1;
        r->waterState = 0;
    } else {
        r->waterState = WATER_CANDIDATE;
    }
}

void UpdateRacerWater(Player* r) {
    plat::LogCall("UpdateRacerWater");
    // A floor keeps the racer out of the water only if the previous call saw one too, which is why
    // prevOnFloor is stored last. The y limit is -48 world units.
    const bool inWater = r->onGround == 1 && PodiumCounter == 0 && r->y > -0x30000 &&
                         !(r->onFloor && r->prevOnFloor) && r->waterState == WATER_CANDIDATE &&
                         r->stripMode == 0;
    r->waterState = inWater ? 1 : 0;
    // Types outside the table get class 3, which matches no branch below, so they neither animate
    // nor sink.
    const int32_t cls = r->type >= 0 && r->type < CHARACTERS ? CharacterClass[r->type] : 3;
    if (cls == 1) {
        if (inWater)
            r->specialAnim = 2;
        else if (r->specialAnim == 2)
            r->specialAnim = 0;
    } else if (cls == 0 || cls == 2) {
        if (cls == 2 && r->specialAnim == 2) r->specialAnim = 0;
        const bool fast = r->forwardSpeed > 0x4000 || std::abs(r->sideSpeed) > 0x4000;
        // Speed helps only before sinking starts: with sinkDepth above 0 a fast racer still takes
        // the branches below.
        if (fast && r->sinkDepth == 0) {
            // Fast enough to run over the water.
            if (inWater) r->specialAnim = 2;
        } else if (inWater && r->effectTimer == 0) {
            if (r->shield < 0) {
                r->shield = -2; // the shield is lost and keeps the racer afloat
            } else {
                if (r->sinkDepth == 0) r->sound = 21;
                if (r->shield > 0) r->shield = 0;
                // Six calls take the depth from 0 to SINK_FULL, where it is held.
                r->sinkDepth = r->sinkDepth + 0x10000 > SINK_FULL ? SINK_FULL : r->sinkDepth + 0x10000;
                r->dashCharge = 0;
            }
        } else {
            if (r->shield == -2) r->shield = 0;
            // Coming up from full depth starts effectTimer; while that is nonzero the racer rises
            // even if still in water.
            if (r->sinkDepth == SINK_FULL) {
                r->sound = 21;
                r->effectTimer = 20;
            }
            r->sinkDepth = r->sinkDepth > 0x10000 ? r->sinkDepth - 0x10000 : 0;
        }
    }
    r->prevOnFloor = r->onFloor;
}

void ApplyItemCapsule(Player* r) {
    plat::LogCall("ApplyItemCapsule");
    r->tagHeight = r->shieldPhase = 0x0FFFFFFF;
    // The countdown below moves the timer off 90, so the prize is drawn once. Byte 200 at position
    // 1 gives column 15, code 3: ten rings.
    if (r->capsuleTimer == 90) {
        const int32_t position = r->position < 1 ? 1 : r->position > 5 ? 5 : r->position;
        int32_t prize = CapsulePrizes[position - 1][NextRandomByte() / 13];
        if (r->type >= 3 && (prize == 5 || prize == 6)) prize = 4;
        r->capsulePrize = static_cast<int16_t>(prize);
        switch (prize) {
        case 1:
            r->sound = 9;
            r->speedUpTimer = static_cast<int16_t>(8 * TickRate);
            break;
        case 2:
        case 3:
        case 4:
            r->rings = static_cast<int16_t>(r->rings + (prize == 2 ? 5 : prize == 3 ? 10 : 20));
            break;
        case 5:
            r->shield = -1;
            ShieldBouncePhase = 384;
            ShieldBounceSpeed = 0;
            break;
        case 6:
            r->shield = static_cast<int16_t>(30 * TickRate);
            break;
        default:
            break;
        }
    }
    if (r->capsuleTimer > 45 && r->capsulePrize != 0) {
        if (r->capsuleTimer <= 74)
            r->tagHeight = -0x80000;
        else
            r->tagHeight = -(Sin(64 * (r->capsuleTimer - 58)) * 16 + 0x40000);
    }
    if (r->capsuleTimer > 0) {
        if (r->capsuleTimer == 75) r->sound = 27;
        r->capsuleTimer -= 1;
    }
    if (r->shield != 0 && r->visible) {
        if (r->shield < 0) {
            // The phase swings about 2048 and loses half its speed at a fast crossing. From 384 at
            // speed 0, the 24th step reaches 2184 at speed 144, which is cut to 72. The swing is
            // global, so it advances once per call for a visible racer with a negative shield.
            const int32_t old = ShieldBouncePhase;
            ShieldBounceSpeed += ShieldBouncePhase < 2048 ? 6 : -6;
            ShieldBouncePhase += ShieldBounceSpeed;
            const bool crossed = (old < 2048) != (ShieldBouncePhase < 2048);
            if (crossed && (ShieldBounceSpeed > 40 || ShieldBounceSpeed < -40)) ShieldBounceSpeed /= 2;
            r->shieldPhase = Sin(ShieldBouncePhase) >> 10;
        } else {
            r->shieldPhase = 0;
        }
    }
}
