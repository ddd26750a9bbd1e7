/*
 * Moves a pad-driven racer by one frame. The character's stats are copied, then scaled by weather,
 * special moves, rings and water before they drive the motion, so the order of the steps decides
 * which change wins. Velocity is kept along the world axes, split into forward and side parts by
 * heading, changed there and turned back. The jumpButton, motionState and dashCharge fields carry
 * the button and move states from frame to frame. A racer on a strip leaves this path early and is
 * moved in the section's own frame.
 */
#include "race/movement.h"

#include "core/random.h"
#include "core/settings_state.h"
#include "race/fixed.h"
#include "race/homing_shots.h"
#include "race/race_state.h"
#include "race/sections.h"
#include "race/terrain.h"

namespace {

// Sound slots requested through the racer's sound field.
constexpr int16_t SFX_JUMP = 7;
constexpr int16_t SFX_DASHCHARGE = 8;
constexpr int16_t SFX_DASHRELEASE = 9;
constexpr int16_t SFX_ROLL = 10;
constexpr int16_t SFX_DOUBLEJUMP = 13;
constexpr int16_t SFX_SPRING = 50;
constexpr int16_t SFX_BOOSTER = 51; // and 52

// Speeds are 20.12 units a frame and y grows downward. Gravity adds 2 units a frame and the fall
// stops gaining at 37.5, which takes 19 frames from rest.
constexpr int32_t GRAVITY = 0x2000;
constexpr int32_t FALL_LIMIT = 0x25800;

// The values of the character's row that this frame may change.
struct FrameStats {
    int32_t top, accel, turn, grip, drag, jump;
    int32_t specialTop, dash, underwaterTop, waterTop;
};

bool AnyJumpBit(uint16_t pad) {
    return (pad & PAD_JUMP) != 0;
}
bool BothShoulders(uint16_t pad) {
    return (pad & (PAD_LSHOULDER | PAD_RSHOULDER)) == (PAD_LSHOULDER | PAD_RSHOULDER);
}

// A fly or glide ends when the in-air press is let go, on a section or on the ground.
bool AirMoveEnds(const Player* r) {
    return r->jumpButton != 2 || r->stripMode || r->onGround;
}

// Runs before VerticalMotion, so jumpButton still holds the last frame's value. Both pad and st
// are references because a move may press accelerate or replace the top speed for the rest of the
// frame.
void CharacterMove(Player* r, uint16_t& pad, FrameStats& st) {
    switch (r->type) {
    case 0:
    case 9: // double jump
        // A ground jump sets motionState to 2. It counts up to 10 and waits there for an in-air
        // press. The second jump sets it to 1, which does not count, so there is no third until
        // the racer jumps from the ground again.
        if (r->motionState == 10) {
            if (r->jumpButton == 2) {
                r->vy = -0x20000;
                r->motionState = 1;
                r->sound = SFX_DOUBLEJUMP;
            }
        } else if (r->motionState > 1) {
            ++r->motionState;
        }
        break;
    case 1: // fly
        // Starts from state 2 and counts on from there, so a flight lasts at most 59 frames. The
        // state has then moved past 2, and a new press cannot restart it before the next jump.
        if (r->motionState == 2 && r->jumpButton == 2) r->specialAnim = 1;
        if (r->specialAnim == 1) {
            st.top = st.specialTop;
            if (AirMoveEnds(r) || r->motionState > 60) {
                r->jumpButton = -1;
                r->specialAnim = 0;
            } else {
                ++r->motionState;
            }
        }
        break;
    case 2:
    case 7: // glide
        if (r->motionState == 2 && r->jumpButton == 2) r->specialAnim = 4;
        if (r->specialAnim == 4) {
            st.top = st.specialTop;
            // Leaving state 2 allows one glide per jump.
            r->motionState = 3;
            if (AirMoveEnds(r)) {
                r->jumpButton = -1;
                r->specialAnim = 0;
            }
        }
        break;
    case 3: // charge: 90 frames of charging, the next one 300 frames later
        r->specialFlag = 0;
        if (AnyJumpBit(pad) && r->specialAnim != 2) {
            // The timer is above 300 for the values 390 down to 301, the 90 frames of the charge;
            // a new one needs it back at 0.
            if (r->specialTimer == 0) r->specialTimer = 390;
            if (r->specialTimer < 300) r->specialFlag = 1;
        }
        if ((r->specialTimer & 0x7FFF) > 300) {
            if (r->specialAnim != 2) r->specialAnim = 3;
            st.turn /= 4;
            pad |= PAD_ACCELERATE;
            st.accel *= 4;
            st.top = st.specialTop;
            // A non-zero effectTimer also keeps the slope slide in MovePlayerRacer from acting
            // during a charge.
            r->effectTimer = 2;
        } else if (r->specialAnim == 3) {
            r->specialAnim = 0;
            r->effectTimer = 0;
        }
        if (r->specialTimer > 0) --r->specialTimer;
        break;
    case 4:
    case 8:
        LaunchHomingShot(r, pad & PAD_JUMP);
        break;
    case 6: // hover about 96 units above the floor
        if (AnyJumpBit(pad) && !r->stripMode) {
            r->specialAnim = 10;
            if (r->onGround) {
                r->vy = -0x4000;
                r->motionState = 1;
                r->onGround = 0;
            }
            // Gravity later adds 0x2000. Lower than 96 units above the floor both pushes apply and
            // leave a net rise of 0x2000 a frame; higher up only the second does and the racer
            // sinks by 0x1000. The speed tests stop the pushes from building up.
            if (r->y > r->floorY - 0x60000 && r->vy > -0x8000) r->vy -= 0x3000;
            if (r->y < r->floorY + 0x60000 && r->vy < 0x8000) r->vy -= 0x1000;
        } else if (r->specialAnim == 10) {
            r->specialAnim = 0;
        }
        break;
    default:
        break;
    }
}

// Returns true when a dash was released this frame.
bool SpinDash(Player* r, uint16_t pad, FrameStats& st) {
    // dashCharge holds the whole state: 0 or less counts frames toward a roll, 1 is rolling, 2 is
    // a crouch and 3 to 6 are charge levels. Bit 0x80 is set while accelerate stays down.
    bool released = false;
    bool stopped = r->forwardSpeed == 0 && r->sideSpeed == 0 && r->vx == 0 && r->vz == 0;
    if (r->dashCharge <= 0) {
        if ((pad & PAD_DOWN) && r->onGround && r->sinkDepth == 0 && !(pad & (PAD_LEFT | PAD_RIGHT))) {
            if (stopped) {
                r->dashCharge = 2; // crouch
            } else if (--r->dashCharge < -4) {
                r->dashCharge = 1; // roll
                r->sound = SFX_ROLL;
            }
        } else {
            r->dashCharge = 0;
        }
    } else if (r->dashCharge >= 2 && (pad & PAD_DOWN)) {
        // Each press of accelerate raises the charge by one, up to level 6.
        if (pad & PAD_ACCELERATE) {
            // The held bit lets one press count once. From 2 the sum is 0x83, level 3 with the bit
            // set; at level 6 the sum is cut to 0x86.
            if (r->dashCharge < 0x80) {
                r->dashCharge =
                    static_cast<int16_t>(r->dashCharge + 0x81 > 0x86 ? 0x86 : r->dashCharge + 0x81);
                r->sound = SFX_DASHCHARGE;
            }
        } else {
            r->dashCharge &= 0x7F;
        }
    } else if (r->dashCharge == 2 || Countdown != 0) {
        r->dashCharge = 0;
    } else {
        st.top = st.dash;
        if (r->dashCharge > 2) {
            r->dashCharge &= 0x7F;
            int64_t level = r->dashCharge - 2;
            // Level runs from 1 to 4. With the full sine of 16384, level 4 gives the whole dash
            // speed and level 1 a quarter of it.
            r->vx = static_cast<int32_t>((int64_t{Sin(r->heading)} * (st.dash >> 12) * level) >> 4);
            r->vz = static_cast<int32_t>((int64_t{Cos(r->heading)} * (st.dash >> 12) * level) >> 4);
            r->sound = SFX_DASHRELEASE;
            released = true;
        }
        st.turn /= 6;
        r->dashCharge = 1;
        // Tested after the launch speed is stored, so a fresh dash is not ended on its first
        // frame.
        if (r->forwardSpeed == 0 && r->sideSpeed == 0 && r->vx == 0 && r->vz == 0) r->dashCharge = 0;
    }
    return released;
}

void VerticalMotion(Player* r, uint16_t pad, const FrameStats& st) {
    bool gravity = true;
    bool launched = false;
    if (st.jump != 0) {
        if (AnyJumpBit(pad) && r->sinkDepth == 0 && r->warping == 0) {
            // 1 is a press on the ground, 2 a press in the air, 0 released and -1 spent. Holding
            // the button after a ground jump gives -1, so a move in the air needs a new press. A
            // press still at 2 on landing becomes 1 and jumps at once.
            if (r->jumpButton == 0 || r->jumpButton == 2)
                r->jumpButton = r->onGround ? 1 : 2;
            else
                r->jumpButton = -1;
        } else {
            r->jumpButton = 0;
        }
        if (r->onGround && r->jumpButton == 1) {
            r->jumping = 1;
            r->onGround = 0;
            r->dashCharge = 0;
            r->animSequence = 1;
            // State 2 is what the fly, the glide and the double jump in CharacterMove start from.
            r->motionState = 2;
            r->sound = SFX_JUMP;
            if (!(MultiplayerRace && r == &Players[1])) {
                ShieldBouncePhase = 384;
                ShieldBounceSpeed = 0;
            }
            r->vy = JumpImpulse(r, st.jump);
            launched = true;
        }
    }
    // Letting go of the button cuts the rise.
    if (!launched && (st.jump == 0 || r->jumpButton == 0) && r->jumping && r->vy < 0) {
        // A rise faster than 12.5 units a frame loses 6 units first, then the rest is halved:
        // -65536 becomes -40960, then -20480. Clearing jumping limits the cut to once per jump.
        if (r->vy < -51200) r->vy += 0x6000;
        r->vy /= 2;
        r->jumping = 0;
        gravity = false;
    }
    if (gravity) r->vy = r->vy + GRAVITY > FALL_LIMIT ? FALL_LIMIT : r->vy + GRAVITY;
    // These come after gravity because they override it: the ground stops the fall, flying holds
    // its height and gliding sinks at a steady 6 units a frame.
    if (r->onGround) r->vy = 0;
    if (r->specialAnim == 1) r->vy = 0;
    if (r->specialAnim == 4) r->vy = 0x6000;
    r->y = Clamp32(int64_t{r->y} + r->vy);
}

// Strength is positive to the left and comes from the shoulder buttons. Turning uses it to tighten
// or widen the turn, and HorizontalMotion uses it to shift grip between the two sides.
void Steering(Player* r, uint16_t pad, FrameStats& st, int32_t& strength) {
    strength = 0;
    bool sunk = r->sinkDepth != 0;
    if (r->type == 3 || r->type == 4) {
        int32_t sum = 0;
        if (pad & PAD_LEFT) sum += 0x80;
        if (pad & PAD_RIGHT) sum -= 0x80;
        if (pad & PAD_LSHOULDER) sum += 0x100;
        if (pad & PAD_RSHOULDER) sum -= 0x100;
        // These two types need a shoulder, with no opposing direction. Left with the left shoulder
        // sums to 0x180 and gives 0x300; left alone is 0x80 and gives 0, as does the left shoulder
        // with right.
        strength = (sum >= 0x100 || sum <= -0x100) ? 2 * sum : 0;
    } else if (!sunk) {
        if (pad & PAD_LSHOULDER) strength += 0x200;
        if (pad & PAD_RSHOULDER) strength -= 0x200;
    }
    if (r->type == 0 && !r->onGround) {
        strength >>= 1;
        st.turn >>= 1;
    }
    if (r->forwardSpeed == 0 && r->sideSpeed == 0) {
        strength /= 2;
        st.turn /= 2;
    }
    // driftDir is the result of the previous frame's Turning, which runs after this.
    if (r->driftDir != 0) {
        st.grip /= 2;
        st.accel *= 2;
    }
    r->steer = static_cast<int16_t>(strength);
}

void Turning(Player* r, uint16_t pad, FrameStats& st, int32_t strength) {
    if (!(BothShoulders(pad) && r->forwardSpeed == 0)) {
        // At strength 0x200, d is half the turn rate. Turning left with the left shoulder gives
        // one and a half times the rate, and with the right shoulder half of it.
        int32_t d = strength * st.turn / 1024;
        if (pad & PAD_LEFT) {
            if (strength != 0) st.turn += d;
            // A drift needs more sideways than forward speed, and more than 8 units a frame
            // forward. It ends below as soon as the sideways speed no longer exceeds the forward
            // speed.
            if (r->sideSpeed > r->forwardSpeed && r->forwardSpeed > 0x8000) r->driftDir = 1;
            r->heading -= st.turn;
        } else if (pad & PAD_RIGHT) {
            st.turn -= d;
            if (r->sideSpeed < -r->forwardSpeed && -r->forwardSpeed < -0x8000) r->driftDir = -1;
            r->heading += st.turn;
        } else {
            r->heading -= strength >> 5;
        }
    }
    if (r->driftDir == 1 && r->sideSpeed <= r->forwardSpeed) r->driftDir = 0;
    if (r->driftDir == -1 && -r->forwardSpeed <= r->sideSpeed) r->driftDir = 0;
}

void HorizontalMotion(Player* r, uint16_t pad, const FrameStats& st, int32_t strength) {
    int64_t s = Sin4(r->heading), c = Cos4(r->heading);
    // Projects the world velocity onto the heading (s, c) and its right angle (c, -s), with 4096
    // as 1.0. StoreHeadingSpeeds does the reverse with the same s and c.
    int64_t forward = (r->vx * s + r->vz * c) / 4096;
    int64_t side = (r->vx * c - r->vz * s) / 4096;

    // Strength 0x200 moves half the grip from one side to the other, so a slide dies at half or at
    // one and a half times the normal rate. Stopping at 0 keeps grip from pushing the racer the
    // opposite way.
    int64_t g = (int64_t{st.grip} * strength) >> 10;
    if (side < 0) {
        side += st.grip - g;
        if (side > 0) side = 0;
    } else if (side > 0) {
        side -= st.grip + g;
        if (side < 0) side = 0;
    }
    forward = TowardZero(forward, 2 * int64_t{st.drag});

    // Both shoulders brake. skid counts the braking frames in which the racer moves mainly forward
    // and faster than 1 unit a frame.
    if (BothShoulders(pad) && r->onGround) {
        if (forward > 0) {
            int64_t as = side < 0 ? -side : side;
            if (as < forward && forward > 0x1000)
                ++r->skid;
            else
                r->skid = 0;
            forward -= st.accel;
            if (forward < 0) forward = 0;
        } else {
            r->skid = 0;
        }
    } else if ((pad & PAD_GO) && Countdown == 0) {
        r->skid = -1;
        // Tested before the addition, so forward speed may pass the top by up to one frame's
        // acceleration.
        if (forward < st.top) forward += st.accel;
    } else {
        r->skid = 0;
    }

    if (side > st.top) side = st.top;
    if (side < -st.top) side = -st.top;
    // Forward speed above the top is not cut at once: on land drag wears it down, and a sunk racer
    // loses a further unit a frame. This lets a booster or a dash outlast the frame that gave it.
    if (r->sinkDepth != 0 && forward > st.top) forward -= 0x1000;
    if (forward < -st.top) forward += 0x4000;
    if (forward > RACER_SPEED_LIMIT) forward = RACER_SPEED_LIMIT;
    if (forward < -RACER_SPEED_LIMIT) forward = -RACER_SPEED_LIMIT;

    StoreHeadingSpeeds(r, forward, side, s, c);
}

} // namespace

// Also moves the racer by the new velocity, so it must run once a frame. At heading 0, s is 0 and
// c is 4096: forward goes to z and side to x.
void StoreHeadingSpeeds(Player* r, int64_t forward, int64_t side, int64_t s, int64_t c) {
    r->forwardSpeed = static_cast<int32_t>(forward);
    r->sideSpeed = static_cast<int32_t>(side);
    r->vx = static_cast<int32_t>((forward * s + side * c) / 4096);
    r->vz = static_cast<int32_t>((forward * c - side * s) / 4096);
    r->x = Clamp32(int64_t{r->x} + r->vx);
    r->z = Clamp32(int64_t{r->z} + r->vz);
}

// An unknown type falls back to row 0. Both pad and st are local copies, so what the moves do to
// them ends with the frame.
void MovePlayerRacer(Player* r, uint16_t pad) {
    const int32_t* row = CharacterStats[r->type >= 0 && r->type < CHARACTERS ? r->type : 0];
    FrameStats st = {row[STAT_TOPSPEED],      row[STAT_ACCEL] * 3 / 2, row[STAT_TURN],       row[STAT_GRIP],
                     row[STAT_DRAG],          row[STAT_JUMP] / 2,      row[STAT_SPECIALTOP], row[STAT_DASH],
                     row[STAT_UNDERWATERTOP], row[STAT_WATERTOP]};

    // Catch-up for the racers behind in a multiplayer race.
    if (GameMode == MODE_MULTIPLAYER && SubMode == SUB_RACE && GameSettings.CatchUp && r->position > 1)
        st.top = st.top * 5 / 4 > 0x3C000 ? 0x3C000 : st.top * 5 / 4;

    // Weather grip.
    bool timeAttackRace = GameMode == MODE_TIMEATTACK && SubMode < SUB_TAG;
    bool weatherProof =
        (r->type >= 4 && r->type <= 7) || ((r->type == 8 || r->type == 9) && r->animSequence == 12);
    if (!timeAttackRace && !weatherProof && r->onGround && Course != COURSE_EMERALD) {
        // Sixths of the normal grip and drag: with weather 1, a grip of 600 drops to 500; with
        // weather 2 it is 400, or 300 on ice.
        int32_t k = Weather == 1 ? 5 : Weather == 2 ? (r->onIce ? 3 : 4) : 6;
        st.grip = st.grip * k / 6;
        st.drag = st.drag * k / 6;
    }

    // Taken before prevX is overwritten: JumpImpulse reads the previous frame's run as prevX -
    // OldPrevX.
    OldPrevX = r->prevX;
    OldPrevZ = r->prevZ;
    r->lastDy = r->y - r->prevY;
    r->prevX = r->x;
    r->prevY = r->y;
    r->prevZ = r->z;

    CharacterMove(r, pad, st);

    // Slopes steeper than about 22.5 degrees slide the racer down.
    if (r->onGround && r->normalY > -3784 && r->effectTimer == 0) {
        // Driving on cuts the slope's pull to a quarter of what a coasting, braking or crouching
        // racer gets.
        if ((pad & PAD_GO) && r->dashCharge <= 0 && !BothShoulders(pad)) {
            r->vx += r->normalX >> 1;
            r->vz += r->normalZ >> 1;
        } else {
            r->vx += 2 * r->normalX;
            r->vz += 2 * r->normalZ;
        }
    }

    bool released = false;
    if (r->type <= 2 && r->type >= 0) released = SpinDash(r, pad, st);

    if (r->stripMode) {
        PadStripMove(r, pad);
        return;
    }
    // Comes before VerticalMotion because a launch clears onGround; otherwise the new upward speed
    // would be set to 0 as for a racer on the floor.
    SpringFloor(r);
    // Crouching and the release frame skip jump and gravity, so a dash starts level.
    if (r->dashCharge < 2 && !released) VerticalMotion(r, pad, st);

    // Top speed of the frame.
    if (r->speedUpTimer > 0) {
        st.top += st.top / 5;
        --r->speedUpTimer;
    }
    // Each ring adds a thousandth, so 50 rings give 5 percent. The water speeds below replace the
    // result, so rings, speed-up and catch-up do not count there.
    st.top += static_cast<int32_t>(int64_t{r->rings} * st.top / 1000);
    if (r->sinkDepth != 0)
        st.top = r->sinkDepth == 0x60000 ? st.underwaterTop : st.underwaterTop / 2;
    else if (r->waterState == 1)
        st.top = st.waterTop;

    int32_t strength;
    Steering(r, pad, st, strength);
    Turning(r, pad, st, strength);

    if (r->onGround) r->heading += r->slopeTurn;
    r->heading = WrapAngle(r->heading);
    // Follows the real heading by an eighth of the shorter way round: from 4000 toward 100 the
    // difference is 196, which moves it by 24 to 4024.
    r->displayHeading =
        static_cast<int16_t>(WrapAngle(r->displayHeading + (AngleDelta(r->heading, r->displayHeading) >> 3)));

    if (r->dashCharge >= 2) return; // a crouching racer does not move
    HorizontalMotion(r, pad, st, strength);
}

// Returns the new vertical speed and may rewrite vx and vz. A racer standing still or on a level
// floor jumps straight up and keeps its ground speed.
int32_t JumpImpulse(Player* r, int32_t power) {
    if (((r->vx >> 12) == 0 && (r->vz >> 12) == 0) || (r->normalX == 0 && r->normalZ == 0))
        return -power * 4096;
    // The vertical part counts five times, so a steep floor tilts the jump only a little.
    int64_t nx = r->normalX, ny = 5 * int64_t{r->normalY}, nz = r->normalZ;
    // Cannot be 0, since normalX or normalZ is non-zero past the test above.
    int64_t len = ISqrt64(nx * nx + ny * ny + nz * nz);
    int64_t jx = nx * 4096 * power / len, jy = ny * 4096 * power / len, jz = nz * 4096 * power / len;

    int64_t mx = int64_t{r->prevX} - OldPrevX, mz = int64_t{r->prevZ} - OldPrevZ;
    // The run reversed, in whole units. Below one unit on both axes it has no usable direction,
    // and the jump alone sets the speed.
    int64_t ex = (-mx) >> 12, ez = (-mz) >> 12;
    if (ex == 0 && ez == 0) {
        r->vx = Clamp32(jx);
        r->vz = Clamp32(jz);
    } else {
        int64_t len2 = ISqrt64(ex * ex + ez * ez);
        int64_t ux = ex * 4096 / len2, uz = ez * 4096 / len2;
        // Positive when the floor's normal leans back against the run, which means uphill. The
        // mirror below is 2(n.u)n - u; dividing by 2048 instead of 4096 supplies the factor 2.
        int64_t d = (r->normalX * ux + r->normalZ * uz) / 4096;
        if (d <= 0) {
            // Across or down the slope: the jump adds to the run.
            r->vx = Clamp32(mx + jx);
            r->vz = Clamp32(mz + jz);
        } else {
            // Up the slope: the run is mirrored at the floor.
            r->vx = Clamp32(len2 * (r->normalX * d / 2048 - ux));
            r->vz = Clamp32(len2 * (r->normalZ * d / 2048 - uz));
        }
    }
    return Clamp32(jy);
}

// Returns 1 when the floor launched the racer. The low 12 bits of spring are the strength, the
// sign bit marks a booster and 0x4000 a stopper.
int32_t SpringFloor(Player* r) {
    if (r->onFloor != 1 || !r->onGround || r->floorIndex < 0 || r->floorIndex >= TERRAINFLOORCOUNT) return 0;
    int16_t s = ReadFloor(r->floorIndex).spring;
    if (s == 0) return 0;
    int32_t k = s & 0xFFF;
    if (s < 0) { // booster
        r->vx += k * r->normalX;
        r->vz += k * r->normalZ;
        if (Course == COURSE_CITY) r->sound = static_cast<int16_t>(SFX_BOOSTER + (NextRandomWord() & 1));
    } else if (s & 0x4000) { // stopper
        r->vx = r->vz = 0;
        if (Course >= COURSE_CITY && Course <= COURSE_RUIN) r->sound = SFX_SPRING;
    } else if (Course == COURSE_FACTORY && SpringSoundDelay == 0) {
        r->sound = SFX_SPRING;
        // TickRaceCounters counts this down while racing, so the sound repeats at most every few
        // frames.
        SpringSoundDelay = 5;
    }
    // State 1, unlike 2, does not let CharacterMove begin a fly, a glide or a double jump after a
    // launch.
    r->motionState = 1;
    r->onGround = 0;
    // Strength 10 gives -33330, about 8 units a frame upward.
    r->vy = -k * 3333;
    if (r->type != 3 && r->type != 4) r->animSequence = 16;
    return 1;
}

// Steers at a fixed 20 steps a frame and ignores the character's stats. Speeds are handled
// relative to the section's heading, or to 0 when the section number is out of range.
void PadStripMove(Player* r, uint16_t pad) {
    r->prevX = r->x;
    r->prevY = r->y;
    r->prevZ = r->z;
    if (pad & PAD_LEFT) r->heading -= 20;
    if (pad & PAD_RIGHT) r->heading += 20;
    r->heading = WrapAngle(r->heading);
    int32_t sectionHeading = 0;
    if (r->stripSection >= 0 && r->stripSection < TRACKSECTIONCOUNT)
        sectionHeading = ReadSection(r->stripSection).heading;
    int32_t a = WrapAngle(r->heading - sectionHeading);
    int64_t side, forward;
    StripToRacerFrame(r, a, side, forward);
    if (pad & PAD_GO) forward += 0x1200;
    side = TowardZero(side, 0x1000);
    forward = TowardZero(forward, 0x800);
    // Driving gains 0x1200 and drag takes 0x800, a net 0xA00 a frame. Above 70 units a frame the
    // further 0x1000 turns that into a loss, so the speed settles around there.
    if (forward > 0x46000)
        forward -= 0x1000;
    else if (forward < -0x46000)
        forward += 0x1000;
    RacerFrameToStrip(r, a, side, forward);
}
