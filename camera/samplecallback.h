// The one way frames leave the camera layer. Implemented by the output pins; called on the camera's
// acquisition thread for every frame, and on the removal path (under the camera lock) with the
// unplugged picture and to take back what the pins keep; and told of every frame lost on the way.
#pragma once

#include "camera/cameraframe.h"

class ISampleOutputCallback {
public:
    // A callee that wants the frame keeps a copy of the reference: the pixels stay as they are
    // until it lets go. A grab buffer is out of the camera's queue while any callee keeps it, so a
    // callee keeps at most one frame waiting besides the one it reads or is about to read, and
    // lets go of a frame as soon as it has read it. Runs briefly and never takes the camera lock.
    virtual void OutputSample(const SharedFrame& frame) = 0;
    // Lets go of every frame kept but not being read; the camera's acquisition is being released
    // and waits for its buffers. Never takes the camera lock.
    virtual void WithdrawFrames() = 0;
    // A frame the camera began but could not complete (packets lost on the link, a failed grab):
    // nothing to deliver, one frame fewer. Runs briefly and never takes the camera lock.
    virtual void FrameLost() {}

protected:
    ~ISampleOutputCallback() = default;
};
