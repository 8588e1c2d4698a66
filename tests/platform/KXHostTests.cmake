# Filled in with the kxhost checks.
