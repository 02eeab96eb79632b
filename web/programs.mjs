// The programs, what each does (the build writes the list from
// programs/CMakeLists.txt), and what an exit code means.
import { programs } from "./program-list.mjs";

export { programs };

const runTimeErrors = {
  2: "file not found",
  4: "too many open files",
  5: "file access denied",
  6: "a standard stream that is not open",
  101: "disk full",
  106: "a token that is not a valid number, or out of range",
  162: "device failure",
  201: "N or M above 100",
};

// What exit code `code` of program `name` means, in a few words.
export function exitMeaning(name, code) {
  const bits = programs.find((p) => p.name === name)?.bits;
  if (code === 0) {
    return "normal end";
  }
  if (bits === 16 && code === 255) {
    return "interrupted from the keyboard (Ctrl-C)";
  }
  if (bits === 32 && code === 130) {
    return "ended by the keyboard interruption (Ctrl-C), which it leaves to the system";
  }
  if (bits === 32 && code === 1) {
    return "a run-time error (the report above names it)";
  }
  const what = runTimeErrors[code];
  return `a run-time error${what ? ` (${what})` : ""}`;
}
