# identity tests
