// What a user interface reaches of one plug-in instance, and what a format
// adaptor hears of the edits made there. The editor sees the instance only
// through EditorLink; the processor tells the format's host of each edit
// through EditListener.
#pragma once

#include "core/meters.h"

namespace qvx {

// Called from the user-interface thread.
class EditorLink {
 public:
  virtual ~EditorLink() = default;

  // The normalized value of parameter index, as the host reads it.
  virtual float Value(int index) const = 0;
  // The current program, and the factory values of any program (program
  // 0..24, index 0..19).
  virtual int Program() const = 0;
  virtual float FactoryValue(int program, int index) const = 0;
  // The name of any program (0..24), and the user's choice of a program in
  // the editor: a program change that the host is told of.
  virtual const char* ProgramName(int program) const = 0;
  virtual void ChooseProgram(int program) = 0;
  virtual MeterLevels Meters() const = 0;
  // True once after any value changed, from whatever source, since the last call.
  virtual bool TakeValuesChanged() = 0;

  // An edit: the gesture begins (a knob is grabbed), values are set (the
  // knob moves), the gesture ends (the knob is let go). A click is a gesture
  // with one value.
  virtual void BeginEdit(int index) = 0;
  virtual void Edit(int index, float value) = 0;
  virtual void EndEdit(int index) = 0;
};

// Implemented by a format adaptor: tells the host of an edit made in the
// editor, so that it can record automation. Called on the user-interface
// thread, after the value has been set.
class EditListener {
 public:
  virtual ~EditListener() = default;
  virtual void EditBegun(int index) = 0;
  virtual void Edited(int index, float value) = 0;
  virtual void EditEnded(int index) = 0;
  // The user chose a program in the editor; it is in force already.
  virtual void ProgramChosen(int program) = 0;
};

}  // namespace qvx
