#pragma once
// One engine action as a job: it runs on a thread of its own while the
// calling (window) thread waits in a local event loop, free to repaint and
// to take a Cancel click. The engine's events reach their handlers on the
// window thread queued and in order, its questions are asked there while the
// job waits, and every event of the job has been handled when this returns.
#include <functional>

namespace zipengine {
class EngineEvents;
}

namespace kestrow {

// Runs `action` (which assigns the engine's action property) as a job and
// returns what it returned. Off the engine's own thread, or without an
// application, it runs here.
bool RunEngineJob(zipengine::EngineEvents &engine, const std::function<bool()> &action);

} // namespace kestrow
