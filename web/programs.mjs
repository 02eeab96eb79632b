// The seven programs, what each does, and what an exit code means.
export const programs = [
  { name: "rowsort", bits: 16, does: "reads N, M and an N × M matrix of reals, prints every row sorted ascending" },
  { name: "divisors", bits: 32, does: "reads a number and lists its divisors among 1 to its low 8 bits" },
  { name: "primediv", bits: 16, does: "reads a number, lists its divisors from 2 to n − 1, says whether it is prime" },
  { name: "primecheck", bits: 16, does: "reads a number and says whether it is prime" },
  { name: "zigzag", bits: 16, does: "prints a 9 × 9 square filled along its diagonals from two corners" },
  { name: "spiral", bits: 16, does: "prints a 3 × 3 square filled in a clockwise spiral" },
  { name: "firstlast", bits: 16, does: "reads a word and says whether its first or last letter occurs more often" },
];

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
