// What a run of the engine tells whoever shows it, while it runs. Every call comes from the
// thread that runs the job. The defaults are those of a job that nobody watches.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ConversionStatus.h"

namespace zv {

class IConversionEvents {
 public:
  virtual ~IConversionEvents() = default;
  // Whether percentages are wanted (a run with them counts no statistics in parts).
  virtual bool WantsProgress() const { return false; }
  // Whether the run asks CancelQuery: after the first step that follows a refill of the
  // input, or once 10 ms have passed since the last query (QueryPace). Such a pass is watched
  // to its end: its statistics are neither counted in parts nor cut short.
  virtual bool QueriesCancel() const { return false; }
  // A pass begins (before its first read), and after it begins: how far it is.
  virtual void PassStarted() {}
  virtual void Progress(std::uint32_t /*percent*/) {}
  // After a step, when QueriesCancel paces a query there: true stops the run after it.
  virtual bool CancelQuery() { return false; }
  // The target file exists: true replaces it.
  virtual bool ReplaceTarget() { return false; }
  // The run fails, at the moment it does (before PassEnded); `status` says why and where.
  virtual void Failed(const ConversionStatus& /*status*/) {}
  // A pass has ended: successfully or not; ok is also false for a job never ready.
  virtual void PassEnded(bool /*ok*/) {}
};

}  // namespace zv
