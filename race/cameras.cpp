/*
 * Moves the race cameras and fills the view records. Each frame a camera works out a target point
 * in camera axes, eases its ChaseCameraRecord towards it and hands the record to WriteView, which
 * eases the angles and derives positions, matrices and view direction in fixed and float form. The
 * chase camera takes its target from the racer, the start path, the podium or the strip; the TV
 * camera takes it from a timed script of shots. The position must be moved before WriteView, since
 * the look angles are measured from it.
 */
#include "race/cameras.h"

#include <cmath>

#include "core/app_state.h"
#include "core/screen_state.h"
#include "platform/calllog.h"
#include "race/fixed.h"
#include "race/net_game.h"
#include "race/physics.h"
#include "race/race_state.h"
#include "race/terrain.h"
#include "raster/raster_state.h"

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// A point in camera axes (-x, height, -z), whole world units.
struct CamPoint {
    int32_t x, height, z;
};

// The minus applies before the shift, so x = 5000 gives -2, not -1. World y points down, hence the
// negated height.
CamPoint RacerPoint(const Player* r) {
    return {-r->x >> 12, -r->y >> 12, -r->z >> 12};
}

// d × sine-table value / 65536, truncated toward zero.
int32_t Scale(int32_t d, int32_t sine) {
    return static_cast<int32_t>(int64_t{d} * sine / 65536);
}

// The top/bottom split of a local two-player race looks at the racer's feet.
bool TopBottomPair() {
    return PLAYERCOUNT == 2 && SplitSideBySide == 0 && !NetworkGame;
}

// The angles that look from the camera at the racer.
void SetLookTargets(const Player* racer, ChaseCameraRecord* c) {
    CamPoint r = RacerPoint(racer);
    int64_t dx = int64_t{r.x} - (c->x >> 4), dz = int64_t{r.z} - (c->z >> 4);
    int64_t dh = int64_t{r.height} - (c->height >> 4) + (TopBottomPair() ? 0 : 40);
    double yaw = std::atan2(static_cast<double>(dx), static_cast<double>(dz)) * 4096.0 / kTwoPi;
    // Pitch compares the squares of height and distance, which flattens slopes under 45 degrees: a
    // camera 100 units above the aimed point and 200 away looks down by 159 of 4096 steps, where
    // the true slope would give 302.
    double s = dh < 0 ? static_cast<double>(dh * dh) : -static_cast<double>(dh * dh);
    double pitch = std::atan2(s, static_cast<double>(dx * dx + dz * dz)) * 4096.0 / kTwoPi;
    c->yawTarget = static_cast<int16_t>(static_cast<int32_t>(std::trunc(yaw)) + 2048);
    c->pitchTarget = static_cast<int16_t>(-static_cast<int32_t>(std::trunc(pitch)));
}

// Turns an angle a quarter of the shorter way towards its target, kept in 0..4095.
int16_t EaseAngle(int32_t angle, int32_t target) {
    // The offset and mask fold the difference into -2048..2047: from 100 to 4000 it is 196, so the
    // angle drops by 49 to 51, on its way round through 0. The shift rounds down, so an angle 1 to
    // 3 above its target stays there.
    int32_t e = ((angle - target + 2048) & 4095) - 2048;
    return static_cast<int16_t>((angle - (e >> 2)) & 4095);
}

// The floor under a camera target, or the racer, whichever is higher, in whole units.
int32_t LiftedHeight(const CamPoint& t, const Player* racer) {
    int32_t p[3] = {t.x, t.height, t.z};
    int32_t floor = -CameraFloorAt(p, racer->layer) >> 12;
    int32_t h = RacerPoint(racer).height;
    return floor > h ? floor : h;
}

// Steps 6 and 7 of both cameras: ease the angles, then write the view record.
void WriteView(const Player* racer, ChaseCameraRecord* c, ViewCameraRecord* v) {
    SetLookTargets(racer, c);
    c->pitch = EaseAngle(c->pitch, c->pitchTarget);
    c->yaw = EaseAngle(c->yaw, c->yawTarget);
    // Chase positions have 4 fraction bits and view positions 12, hence 256. Multiplying unsigned
    // makes an overflow wrap instead of being undefined.
    v->x = static_cast<int32_t>(static_cast<uint32_t>(-c->x) * 256u);
    v->y = static_cast<int32_t>(static_cast<uint32_t>(c->height) * 256u);
    v->z = static_cast<int32_t>(static_cast<uint32_t>(-c->z) * 256u);
    v->pitch = c->pitch;
    v->yaw = (-c->yaw) & 4095;
    // Keeps the view at least 25 units up (25 * 4096). The chase record keeps its own height, so
    // the easing is undisturbed; the clamp must come before iy and fy are derived.
    if (v->y < 102400) v->y = 102400;
    v->ix = v->x >> 12;
    v->iy = v->y >> 12;
    v->iz = v->z >> 12;
    v->fx = static_cast<float>(v->x) / 4096.0f;
    v->fy = static_cast<float>(v->y) / 4096.0f;
    v->fz = static_cast<float>(v->z) / 4096.0f;
    v->fpitch = static_cast<float>(v->pitch * kTwoPi / 4096.0);
    v->fyaw = static_cast<float>(v->yaw * kTwoPi / 4096.0);
    CameraMatrixFixed(v);
    CameraViewVector(v);
    CameraMatrixFloat(v);
}

// The fly-in offset of the countdown, or null when the start path has no point for it.
const TrackPoint* FlyInPoint() {
    // The index rises as Countdown falls: in a normal start 210 gives point 0 and 31 gives point
    // 179, the last one ChaseTarget asks for.
    int32_t k = (GameMode == MODE_TIMEATTACK && SubMode == SUB_REVERSE ? 390 : 210) - Countdown;
    if (StartSplinePoints == nullptr || k < 0 || k >= STARTSPLINEPOINTCOUNT) return nullptr;
    return &StartSplinePoints[k];
}

// The chase target behind the racer at distance d and raise r (step 2).
CamPoint ChaseTarget(const Player* racer, int32_t d, int32_t raise) {
    CamPoint R = RacerPoint(racer);
    int32_t a = 4095 - (racer->displayHeading & 4095);
    CamPoint t{};
    const TrackPoint* s = Countdown > 30 ? FlyInPoint() : nullptr;
    if (s != nullptr) {
        t.x = R.x - s->x - Scale(d, Sin(a));
        t.height = s->y + raise + 112 + R.height;
        t.z = R.z - s->z + Scale(d, Cos(a));
    } else {
        t.x = R.x - Scale(d, Sin(a));
        t.z = R.z + Scale(d, Cos(a));
        t.height = LiftedHeight(t, racer) + raise + 112;
    }
    return t;
}

// Here c is in 1/16 units and target in whole ones: c = 1600, target 40 and divisor 4 move c by
// 240 to 1360. The quotient truncates, so a gap smaller than the divisor moves nothing. The
// divisor must not be 0.
void MoveTowards(int32_t& c, int32_t target, int32_t divisor) {
    c -= static_cast<int32_t>((int64_t{c} - int64_t{16} * target) / divisor);
}

} // namespace

// The position is stored first because SetLookTargets measures from it. Copying the targets skips
// the easing, which makes this a cut.
void CameraLookAt(const Player* racer, const int32_t point[3], ChaseCameraRecord* chase) {
    chase->x = point[0] * 16;
    chase->height = point[1] * 16;
    chase->z = point[2] * 16;
    SetLookTargets(racer, chase);
    chase->pitch = chase->pitchTarget;
    chase->yaw = chase->yawTarget;
}

// The chase easing divides by parts of the lag, so a larger lag follows more slowly. It changes by
// 2 a call, but strip mode sets 64 at once; coming back from there to 18 takes 23 calls.
void SmoothCameraLag(const Player* racer, ChaseCameraRecord* chase) {
    int32_t want = 18;
    if (racer->driftDir == 1) want = 22;
    if (racer->warping != 0 || racer->speedUpTimer != 0) want = 32;
    if (racer->stripMode) want = chase->lag = 64;
    if (chase->lag < want)
        chase->lag = static_cast<int16_t>(chase->lag + 2 > want ? want : chase->lag + 2);
    else if (chase->lag > want)
        chase->lag = static_cast<int16_t>(chase->lag - 2 < want ? want : chase->lag - 2);
}

void ResetChaseCamera(Player* racer, ChaseCameraRecord* chase) {
    chase->lag = 16;
    CamPoint t = ChaseTarget(racer, racer->type == 4 ? 1200 : 896, MultiplayerRace ? -48 : 0);
    int32_t p[3] = {t.x, t.height, t.z};
    CameraLookAt(racer, p, chase);
    chase->preset = 0;
    chase->latch = 0;
    chase->distance = ChasePresets[0][0];
    chase->raise = ChasePresets[0][1];
}

void UpdateChaseCamera(Player* racer, ChaseCameraRecord* chase, ViewCameraRecord* view) {
    plat::LogCall("UpdateChaseCamera");
    int32_t d = chase->distance, r = chase->raise;
    bool d3d = RenderMode == RENDER_D3D;
    if (racer->type == 4 || racer->type == 8 || d3d) {
        // A distance of 0 or less is pushed further out in the negative direction. Only local
        // copies change, so the chosen preset stays intact.
        d = d > 0 ? d + 256 : d - 512;
        r += 64;
    }
    if (VIEWCOUNT == 2 && !NetworkGame) d += SplitSideBySide ? 512 : 768;
    if (d3d && racer->y > -65536) r += 64;

    CamPoint t = ChaseTarget(racer, d, r);
    if (PodiumCounter != 0) {
        CamPoint R = RacerPoint(racer);
        if (GameMode == MODE_HIDDENINTRO) {
            int32_t rho = 2 * FinishOrbitAngle + 600, b = (2048 - racer->heading) & 4095;
            const TrackPoint p =
                (PodiumPoints != nullptr && PODIUMPOINTCOUNT > 7) ? PodiumPoints[7] : TrackPoint{};
            t.x = -p.x - Scale(rho, Sin(b));
            t.height = p.y + 144 + FinishOrbitAngle / 16;
            t.z = Scale(rho, Cos(b)) - p.z;
        } else {
            int32_t rho = FinishOrbitAngle / 2 + 400, b = (FinishOrbitAngle - 1024) & 4095;
            t.x = R.x - Scale(rho, Sin(b));
            t.height = R.height + 192;
            t.z = R.z + Scale(rho, Cos(b));
        }
    }
    // Tested after the podium so that the strip's fixed point wins over both earlier targets.
    if (racer->stripMode && TRACKSECTIONCOUNT > 0) {
        // The camera point of the first track section.
        t.x = -TerrainI16(TrackSections + 8);
        t.height = -TerrainI16(TrackSections + 10);
        t.z = -TerrainI16(TrackSections + 12);
    }

    SmoothCameraLag(racer, chase);
    // The height gets about twice the divisor and so follows half as fast: lag 18 gives 4 and 9,
    // lag 64 gives 16 and 32. The tests for 0 below prevent a division by zero at very small lags.
    int32_t quarter = chase->lag >> 2, half = chase->lag >> 1;
    MoveTowards(chase->x, t.x, quarter > 0 ? quarter : 1);
    MoveTowards(chase->height, t.height, half > 0 ? half : 1);
    MoveTowards(chase->z, t.z, quarter > 0 ? quarter : 1);
    WriteView(racer, chase, view);
}

void UpdateTVCamera(Player* racer, ChaseCameraRecord* chase, ViewCameraRecord* view, const TrackPoint* points,
                    int32_t v) {
    plat::LogCall("UpdateTVCamera");
    if (v < 0 || v >= CAMERAVIEWS) return;
    bool snap = false;
    // The timer starts at 0, so the first call already takes a shot. Each shot then lasts 121
    // calls, from 120 down to 0.
    if (--TVShotTimer[v] < 0) {
        TVShotTimer[v] = 120;
        if (TVScriptIndex[v] < 0 || TVScriptIndex[v] + 1 >= TVSCRIPT_ENTRIES ||
            TVScript[TVScriptIndex[v]] == -1)
            TVScriptIndex[v] = 0;
        TVShotMode[v] = TVScript[TVScriptIndex[v]];
        TVShotParam[v] = TVScript[TVScriptIndex[v] + 1];
        TVScriptIndex[v] += 2;
        // Forgetting the place makes a later mode 0 shot cut to its place even if it is the same
        // one as before.
        if (TVShotMode[v] != 0) TVCameraPoint[v] = -1;
        snap = true;
    }
    if (racer->stripMode && TVShotMode[v] != 0) {
        TVShotMode[v] = 0;
        TVCameraPoint[v] = -1;
        snap = true;
    }

    CamPoint R = RacerPoint(racer);
    int32_t a = 4095 - (racer->heading & 4095);
    CamPoint t = R;
    auto lift = [&] {
        t.height = LiftedHeight(t, racer) + 112;
        if (RenderMode == RENDER_D3D && racer->y > -65536) t.height += 100;
    };
    auto crane = [&] {
        // A positive parameter adds nothing up to 800, then itself less 400, growing by 16 a call.
        // A negative one starts high and sinks: -32 adds 768, the next call's -64 adds 736, and
        // from -800 on it adds nothing. Zero stays put.
        int32_t& q = TVShotParam[v];
        if (q > 0) {
            if (q > 800) t.height += q - 400;
            q += 16;
        }
        if (q < 0) {
            if (q > -800) t.height += q + 800;
            q -= 32;
        }
    };
    switch (TVShotMode[v]) {
    case 0: {
        // The nearest place is looked up at the start of a shot and at these three timer values
        // only, so the camera does not hop between places at any other moment.
        if (TVShotTimer[v] == 90 || TVShotTimer[v] == 60 || TVShotTimer[v] == 30) snap = true;
        if (snap) {
            // The fixed camera place nearest the racer; keeping the one already chosen is no snap.
            int32_t best = -1;
            uint64_t bestD = 0;
            for (int32_t i = 0; points != nullptr && i < camposnum; ++i) {
                int64_t dx = int64_t{points[i].x} - (racer->x >> 12);
                int64_t dh = int64_t{points[i].y} - (-racer->y >> 12);
                int64_t dz = int64_t{points[i].z} - (racer->z >> 12);
                uint64_t dist = static_cast<uint64_t>(dx * dx + dh * dh + dz * dz);
                if (best < 0 || dist < bestD) best = i, bestD = dist;
            }
            if (best == TVCameraPoint[v])
                snap = false;
            else
                TVCameraPoint[v] = best;
        }
        int32_t k = TVCameraPoint[v];
        if (points != nullptr && k >= 0 && k < camposnum) t = {-points[k].x, points[k].y, -points[k].z};
        break;
    }
    case 1:
        t.x = R.x - Scale(1100, Sin(a));
        t.z = R.z + Scale(1100, Cos(a));
        lift();
        crane();
        break;
    case 2: {
        // The parameter advances by 32 a call, a full circle in 128 calls.
        int32_t b = (a - TVShotParam[v]) & 4095;
        t.x = R.x - Scale(1100, Sin(b));
        t.z = R.z + Scale(1100, Cos(b));
        lift();
        TVShotParam[v] = (TVShotParam[v] + 32) & 4095;
        break;
    }
    case 3:
        t.x = R.x + Scale(1100, Sin(a));
        t.z = R.z - Scale(1100, Cos(a));
        lift();
        crane();
        break;
    default:
        break;
    }

    if (snap) {
        int32_t p[3] = {t.x, t.height, t.z};
        CameraLookAt(racer, p, chase);
    }
    MoveTowards(chase->x, t.x, 3);
    chase->height -= static_cast<int32_t>((int64_t{chase->height} - int64_t{16} * t.height) >> 2);
    MoveTowards(chase->z, t.z, 3);
    WriteView(racer, chase, view);
}

void ToggleCameraView(ChaseCameraRecord* chase, uint16_t pad) {
    plat::LogCall("ToggleCameraView");
    if (HostSimulates == 1) {
        chase->preset = 1;
        return;
    }
    // The latch makes one press count once however long it is held. It is updated after this test,
    // which needs the state from the previous call.
    if ((pad & PAD_CAMERA) && chase->latch == 0) {
        chase->preset = chase->preset >= 2 ? 0 : chase->preset + 1;
        chase->distance = ChasePresets[chase->preset][0];
        chase->raise = ChasePresets[chase->preset][1];
    }
    chase->latch = (pad & PAD_CAMERA) ? 1 : 0;
}

void CameraMatrixFixed(ViewCameraRecord* view) {
    // The shift puts sines and cosines on the scale where products of two need a shift by 12 to
    // return to it.
    int32_t sp = Sin(view->pitch) >> 2, cp = Cos(view->pitch) >> 2;
    int32_t sy = Sin(view->yaw) >> 2, cy = Cos(view->yaw) >> 2;
    int32_t(*m)[4] = view->rotation;
    m[0][0] = cy;
    m[0][1] = (sp * sy) >> 12;
    m[0][2] = (-sy * cp) >> 12;
    m[1][0] = 0;
    m[1][1] = cp;
    m[1][2] = sp;
    m[2][0] = sy;
    m[2][1] = (-sp * cy) >> 12;
    m[2][2] = (cy * cp) >> 12;
    // Negating the first column flips the picture left to right; the view direction, in the third
    // column, is untouched.
    if (MirrorMode == 1) {
        m[0][0] = -cy;
        m[2][0] = -sy;
    }
}

// Up to rounding this is the third column of the matrix from CameraMatrixFixed, so a sign change
// in one must be matched in the other.
void CameraViewVector(ViewCameraRecord* view) {
    int32_t p = (-view->pitch) & 4095, y = (-view->yaw) & 4095;
    view->viewX = (Cos(p) >> 2) * (Sin(y) >> 2) / 4096;
    view->viewY = -(Sin(p) >> 2);
    view->viewZ = (Cos(p) >> 2) * (Cos(y) >> 2) / 4096;
}

void CameraMatrixFloat(ViewCameraRecord* view) {
    float sp = std::sin(view->fpitch), cp = std::cos(view->fpitch);
    float sy = std::sin(view->fyaw), cy = std::cos(view->fyaw);
    float(*m)[4] = view->frotation;
    m[0][0] = cy;
    m[0][1] = sp * sy;
    m[0][2] = -cp * sy;
    m[1][0] = 0.0f;
    m[1][1] = cp;
    m[1][2] = sp;
    m[2][0] = sy;
    m[2][1] = -sp * cy;
    m[2][2] = cp * cy;
    if (MirrorMode == 1) {
        m[0][0] = -cy;
        m[2][0] = -sy;
    }
}

void ToggleCameraView(int camera, uint16_t pad) {
    if (camera >= 0 && camera < CAMERAVIEWS) ToggleCameraView(&ChaseCamera[camera], pad);
}

void UpdateChaseCamera(Player* racer, int camera, int view) {
    if (camera >= 0 && camera < CAMERAVIEWS && view >= 0 && view < CAMERAVIEWS)
        UpdateChaseCamera(racer, &ChaseCamera[camera], &ViewCamera[view]);
}

void UpdateTVCamera(Player* racer, int camera, int view) {
    if (camera >= 0 && camera < CAMERAVIEWS && view >= 0 && view < CAMERAVIEWS)
        UpdateTVCamera(racer, &ChaseCamera[camera], &ViewCamera[view], CamPosPoints, view);
}
