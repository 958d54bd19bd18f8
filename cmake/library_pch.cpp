// The translation unit that builds the precompiled header every library shares.
