// The event family's page script: unregisterListener.
