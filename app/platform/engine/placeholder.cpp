// Engine layer.
