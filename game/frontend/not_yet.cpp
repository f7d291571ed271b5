// Stand-ins for front-end code not written yet: none at present.
