// The library the unloadable platform plugin needs, built where the loader
// does not look.

int Km52tOutOfReach() {
  return 52;
}
