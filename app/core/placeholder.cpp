// App state.
