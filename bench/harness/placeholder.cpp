// replaced by the harness
